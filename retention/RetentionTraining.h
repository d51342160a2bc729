#pragma once
// A retention time model from the user's identifications: pooled and aligned runs, features, the
// protein-grouped cross-validation beside the baseline, and the final model on every peptide.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "results/RetentionModelFiles.h"
#include "results/RetentionTimes.h"
#include "retention/RetentionModel.h"
#include "retention/RetentionValidation.h"

class CFeatureCalculator;

class CRetentionTrainOptions {
public:
    int m_iFolds = 5;
    std::uint32_t m_iSeed = 0;
    // A run sharing fewer peptides with the reference run cannot be aligned and is left out.
    std::size_t m_iMinShared = 20;
    // The gradient's length in minutes; 0: the span of the observed times.
    double m_dGradientMinutes = 0.0;
    CRetentionBoostSettings m_boost;
};

class CRetentionTraining {
public:
    CRetentionModel m_model;
    CRetentionMetrics m_metrics;
    std::vector<CRetentionPrediction> m_vPredictions;
};

// The fewest peptides a model is learnt from.
inline constexpr std::size_t kMinRetentionPeptides = 20;

// Throws a tool-input CError when fewer than kMinRetentionPeptides peptides (or fewer protein groups
// than folds) remain after the alignment.
CRetentionTraining TrainRetentionModel(const std::vector<CRetentionObservation>& vObservations,
                                       const CPeptideProteins& proteins, const CFeatureCalculator* pCalculator,
                                       const CRetentionTrainOptions& options);
