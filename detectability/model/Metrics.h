#pragma once
// How well a score ranks peptides, the way a user of a detectability model meets it: over all
// peptides (ROC AUC, precision-recall AUC) and inside each protein, where the user picks the best
// few peptides for an assay (top-1 hit rate, top-3 precision).
#include <cstddef>
#include <vector>

#include "common/RankingMeasures.h" // RocAuc, AveragePrecision

class CRankingFigures {
public:
    double m_dRocAuc = 0.0;
    double m_dPrAuc = 0.0;
    double m_dTop1HitRate = 0.0;
    double m_dTop3Precision = 0.0;
};

// Mean over the proteins with at least one identified peptide of the share of identified peptides
// among the protein's iTop best-scored ones (its min(iTop, n) best when it has n < iTop peptides).
// Peptides tied with the last place taken count by their expected share, as if the tie were broken at
// random, so that a score with many ties (peptide length) gains nothing from the row order.
// vGroups gives each row's protein as a number below iGroupNum. NaN when no protein qualifies.
double TopPrecision(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                    const std::vector<int>& vGroups, std::size_t iGroupNum, int iTop);

// Mean over the proteins with at least one identified peptide of the normalised discounted cumulative
// gain of the protein's order by score: each identified peptide gains 1 / log2(1 + its rank), divided by
// the gain of the best order (identified peptides first). It weighs the whole order within a protein,
// the top places most, as a ranking objective learns it. Peptides with equal scores share the mean
// discount of the ranks they span (a tie broken at random, in expectation). NaN when no protein qualifies.
double MeanNdcg(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                const std::vector<int>& vGroups, std::size_t iGroupNum);

// The four figures of one score over its rows.
CRankingFigures MeasureRanking(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                               const std::vector<int>& vGroups, std::size_t iGroupNum);

// The mean of several figures, member by member.
CRankingFigures MeanFigures(const std::vector<CRankingFigures>& vFigures);
// Their sample standard deviation, member by member (0 for fewer than two).
CRankingFigures SpreadOfFigures(const std::vector<CRankingFigures>& vFigures);
