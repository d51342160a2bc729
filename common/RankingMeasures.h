#pragma once
// How well a score separates positives from negatives over all examples: the two areas every model of
// the program is judged by (the cleavage model's sites, the detectability model's peptides) and that
// the QC report draws. One home, so that the console, the JSON files and the report give one number.
#include <vector>

// One scored example: the score a model (or a baseline) gives it and whether it is a positive.
struct CScoredLabel {
    double m_dScore;
    bool m_bPositive;
};

// A point of a curve or a line graph.
struct CCurvePoint {
    double m_dX;
    double m_dY;
};

// Area under the ROC curve (label non-zero = positive): the chance that a random positive scores above
// a random negative, tied scores counted half. NaN when a class is absent.
double RocAuc(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels);

// Average precision, the step-wise area under the precision-recall curve: the precision at each
// distinct score, weighted by the recall gained there. NaN without positives.
double AveragePrecision(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels);
