#pragma once
// The protein sequence database: one protein for every FASTA entry whose identifier names an
// identified protein group.
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "settings/BasicParameters.h"

class CPeptide;
class CProtein;

using CProteinGroupMap = std::map<std::string, int>; // accession -> spectral count of the group

// The readers report a database without any entry (a warning, and advice on standard error) and, on
// standard error, the header line whose identifier the rule cannot find before they throw.
// The identifiers of the entries without a group go to pMissing when given, one a line.
void ReadFastaFile(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                   const CProteinGroupMap& mapGroups, std::string* pMissing, CRunReporter& reporter);
// The reader on an open stream; identifiers without a group are written to pMissing when given.
void ReadFastaStream(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                     std::vector<CProtein>& vProteins, const CProteinGroupMap& mapGroups, std::string* pMissing,
                     CRunReporter& reporter);
// Every entry of the stream whatever its identifier (a tool ranking a whole FASTA file), with a
// spectral count of 0.
void ReadEveryFastaEntry(const CIdentifierRule& rule, std::istream& is, const std::string& strPath,
                         std::vector<CProtein>& vProteins, CRunReporter& reporter);
// The accessions of the groups that found no entry, in accession order.
std::vector<std::string> GroupsWithoutSequence(const std::vector<CProtein>& vProteins, const CProteinGroupMap& mapGroups);
