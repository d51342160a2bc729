#pragma once
// The measures behind the report's model views: ROC and precision-recall curves, their areas, score
// distributions per class and the top-k hit rate of a ranking per protein.
#include <cstddef>
#include <string>
#include <vector>

#include "common/RankingMeasures.h"

// The ROC curve from (0, 0) to (1, 1): false positive rate (x) against true positive rate (y), one
// point after each group of equal scores, taken from the highest score down. Examples of equal score
// move the curve diagonally, as any threshold takes them all or none. Empty when a class is missing.
std::vector<CCurvePoint> RocCurve(const std::vector<CScoredLabel>& vExamples);
// The area under that curve: the chance that a random positive scores above a random negative,
// ties counted half (the shared measure of common/RankingMeasures.h). NaN when a class is missing.
double RocAuc(const std::vector<CScoredLabel>& vExamples);

// The precision-recall curve: recall (x) against precision (y) after each group of equal scores.
// Empty when there is no positive.
std::vector<CCurvePoint> PrecisionRecallCurve(const std::vector<CScoredLabel>& vExamples);
// Average precision: the sum over the score groups of the recall gained times the precision there
// (the shared measure of common/RankingMeasures.h). NaN when there is no positive.
double AveragePrecision(const std::vector<CScoredLabel>& vExamples);

// The share (0..1) of one class's examples in each of iBins equal bins over [dLow, dHigh]; a score on
// the upper edge goes into the last bin, scores outside the range into the nearest bin.
std::vector<double> ClassShares(const std::vector<CScoredLabel>& vExamples, bool bPositive, double dLow, double dHigh,
                                int iBins);

// Top-k hit rate per protein for k = 1 .. iMaxK: among the proteins with at least one positive
// peptide, the share whose k best-scored peptides hold a positive. Equal scores keep the order of
// the rows. vProteins[i] is the protein of vExamples[i].
std::vector<double> TopKHitRates(const std::vector<std::string>& vProteins, const std::vector<CScoredLabel>& vExamples,
                                 int iMaxK);

// At most iMaxPoints points of a long curve, evenly spaced along it; the first and the last stay.
std::vector<CCurvePoint> ThinCurve(const std::vector<CCurvePoint>& vPoints, size_t iMaxPoints);
