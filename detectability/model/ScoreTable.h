#pragma once
// DetectabilityScores.txt: one line per digested peptide of the test set, in its order, with the
// out-of-fold score and the peptide's rank inside its protein, so that the scores join back to the
// rows of DetectTestForAllPeptides.txt line by line.
#include <ostream>
#include <string>
#include <vector>

#include "common/WithinKeyRanks.h"

// Header "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank", then one line per row. The ranks
// are taken within each protein of the same run (vRuns).
void WriteScoreTable(std::ostream& os, const std::vector<std::string>& vProteins, const std::vector<std::string>& vPeptides,
                     const std::vector<unsigned char>& vIdentified, const std::vector<unsigned char>& vInTrainingSet,
                     const std::vector<double>& vScores, const std::vector<int>& vRuns);
