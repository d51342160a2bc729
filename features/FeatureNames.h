#pragma once
// Names of the values of one detectability row: the 587 features in the order the calculator writes
// them, then the cleavage probability. Users label the columns of the training and test files with
// them; model files record them.
#include <string>
#include <vector>

#include "features/FeatureCalculator.h"

// Values in one row of the detectability training data and test set: the calculator's features, then
// the cleavage probability (the label or identified flag follows them).
constexpr int kDetectabilityRowValueNum = CFeatureCalculator::kFeatureNum + 1;
// The place of the cleavage probability in a row.
constexpr int kCleavageValueColumn = CFeatureCalculator::kFeatureNum;

// kDetectabilityRowValueNum names. The index means are named by the accessions of the calculator's
// index table ("AAindex_<accession>_mean"); a row without an accession is named by its row number
// ("AAindex_row<N>_mean").
std::vector<std::string> DetectabilityValueNames(const CFeatureCalculator& calculator);
// The same names for the index accessions vAAIndexIds (one per row of the index table, or fewer).
std::vector<std::string> DetectabilityValueNames(const std::vector<std::string>& vAAIndexIds);

// Whether strName names value iColumn of a row: its own name or, for an index mean, the name of any
// accession (which one depends on the index table the features were computed with).
bool IsDetectabilityValueName(int iColumn, const std::string& strName);
