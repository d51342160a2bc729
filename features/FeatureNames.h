#pragma once
// Names of the values of one detectability row: the 587 features in the order the calculator writes
// them, then the cleavage probability. Users label the columns of the training and test files with
// them; model files record them.
#include <string>
#include <vector>

#include "features/FeatureCalculator.h"

// 588 names. The index means are named by the accessions of the calculator's index table
// ("AAindex_<accession>_mean"); a row without an accession is named by its row number.
std::vector<std::string> DetectabilityValueNames(const CFeatureCalculator& calculator);
