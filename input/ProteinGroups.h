#pragma once
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "input/IdentifierCheck.h"
#include "input/Records.h"
#include "settings/BasicParameters.h"

// Forms one protein group per first accession of the identified peptides, and one protein per group
// that the FASTA database has a sequence for. The residue counters of the cleavage sites stay empty:
// they are sized when the identified peptides are placed, for the proteins the filter keeps only.
// When fewer than half of the groups find their entry, the advice on the identifier rule goes to
// the reporter as a note for standard error (naming strParameterFilePath) and the run goes on.
// Returns the groups and those found.
CIdentifierCount LoadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                                   const std::vector<CPeptide>& vPeptides, const std::string& strParameterFilePath,
                                   CRunReporter& reporter);
// The same, for a caller that knows no parameter file: the advice names "the parameter file".
CIdentifierCount LoadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                                   const std::vector<CPeptide>& vPeptides, CRunReporter& reporter);
