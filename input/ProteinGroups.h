#pragma once
#include <vector>

#include "input/Records.h"
#include "settings/BasicParameters.h"

// Forms one protein group per first accession of the identified peptides, and one protein per group
// that the FASTA database has a sequence for. The residue counters of the cleavage sites stay empty:
// they are sized when the identified peptides are placed, for the proteins the filter keeps only.
void LoadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                       const std::vector<CPeptide>& vPeptides);
