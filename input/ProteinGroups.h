#pragma once
#include <vector>

#include "input/Records.h"
#include "settings/BasicParameters.h"

// Forms one protein group per first accession of the identified peptides, and one protein per group
// that the FASTA database has a sequence for, with its residue counters ready for the cleavage sites.
void LoadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                       const std::vector<CPeptide>& vPeptides);
