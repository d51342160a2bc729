#pragma once
// The protein sequence database: one protein for every FASTA entry whose identifier names an
// identified protein group.
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "input/Records.h"
#include "settings/BasicParameters.h"

using CProteinGroupMap = std::map<std::string, int>; // accession -> spectral count of the group

void ReadFastaFile(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                   const CProteinGroupMap& mapGroups);
// The reader on an open stream; identifiers without a group are written to pMissing when given.
void ReadFastaStream(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                     std::vector<CProtein>& vProteins, const CProteinGroupMap& mapGroups, std::string* pMissing);
// Every entry of the stream whatever its identifier (a tool ranking a whole FASTA file), with a
// spectral count of 0.
void ReadEveryFastaEntry(const CIdentifierRule& rule, std::istream& is, const std::string& strPath,
                         std::vector<CProtein>& vProteins);
// The accessions of the groups that found no entry, in accession order.
std::vector<std::string> GroupsWithoutSequence(const std::vector<CProtein>& vProteins, const CProteinGroupMap& mapGroups);
void WriteIdentProteinsWithoutSeq(const CBasicParameters& basicParameters, const std::vector<std::string>& vWithout);
