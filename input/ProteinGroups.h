#pragma once
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "input/IdentifierCheck.h"
#include "settings/BasicParameters.h"

class CPeptide;
class CProtein;

// What reading the protein groups gives besides the proteins: the groups and those found, the
// accessions of the groups without a database entry (in accession order) and the identifiers of
// the entries no group names (one a line), for the run's two side files.
class CProteinGroupReading {
public:
    CIdentifierCount m_count;
    std::vector<std::string> m_vWithoutSequence;
    std::string m_strMissingEntries;
};

// Forms one protein group per first accession of the identified peptides ("Load N protein groups."),
// and one protein per group that the FASTA database has a sequence for. The residue counters of the
// cleavage sites stay empty: they are sized when the identified peptides are placed, for the
// proteins the filter keeps only.
CProteinGroupReading ReadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                                       const std::vector<CPeptide>& vPeptides, CRunReporter& reporter);
// "There are N proteins which have sequence in the fasta file."; when fewer than half of the groups
// found their entry, the advice on the identifier rule goes to the reporter as a note for standard
// error (naming strParameterFilePath) and the run goes on.
void ReportProteinGroups(const CBasicParameters& basicParameters, const CProteinGroupReading& reading,
                         size_t iProteinNum, const std::string& strParameterFilePath, CRunReporter& reporter);

// Both, without the side files (a tool that reads a run's inputs again); the advice names "the
// parameter file". Returns the groups and those found.
CIdentifierCount LoadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                                   const std::vector<CPeptide>& vPeptides, CRunReporter& reporter);
