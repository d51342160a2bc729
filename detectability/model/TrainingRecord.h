#pragma once
// What a detectability training says about itself once it is done: its figures as console lines and
// as the metrics file, the final model's attributes (how it was trained and on what digestion, so that
// a predictor can redo that digestion), and which digested peptides the final model learnt from.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "detectability/model/CrossValidation.h"

// The facts of a training that the caller holds: the result directories in their order, the digested
// peptides each one gave, and the objective by the name the user chose it under.
class CTrainingFacts {
public:
    std::vector<std::string> m_vRunDirectories;
    std::vector<std::size_t> m_vRunTestRows;
    std::string m_strObjective;
    // The names of the row values, as the runs' feature name files give them.
    std::vector<std::string> m_vFeatureNames;
};

nlohmann::json FiguresJson(const CRankingFigures& figures);
// The model's figures beside the two baselines'.
nlohmann::json ComparedJson(const CComparedFigures& figures);
nlohmann::json BoostSettingsJson(const CBoostSettings& settings);

// A table of the model's and the baselines' figures under strTitle, each figure with the folds'
// standard deviation beside it when pSpread is given.
std::string FormatComparedFigures(const std::string& strTitle, const CComparedFigures& figures,
                                  const CComparedFigures* pSpread = nullptr);

// The identified rows among those the final model learnt from.
std::size_t FinalTrainingPositives(const CPooledRuns& pooled, const CTrainOptions& options, const CTrainingOutcome& outcome);

// DetectabilityModelMetrics.json: the pooled out-of-fold figures, the folds', the held-out runs'
// (when measured) and the training's settings and sizes.
nlohmann::json TrainingMetricsJson(const CPooledRuns& pooled, const CTrainOptions& options, const CTrainingFacts& facts,
                                   const CTrainingOutcome& outcome);

// The proteins (queries: one protein within one run) with at least one identified peptide among the
// rows: those the top-k figures average over.
std::size_t ProteinsWithIdentified(const std::vector<unsigned char>& vLabels, const std::vector<int>& vQueries,
                                   std::size_t iQueryNum);

// The figures by abundance: of the proteins the runs' abundance filters kept (the pooled figures) and
// of those they dropped, each with its baselines, its protein and peptide counts. Null when no dropped
// protein was scored.
nlohmann::json ByAbundanceJson(const CPooledRuns& pooled, const CTrainingOutcome& outcome);
std::string FormatByAbundance(const CPooledRuns& pooled, const CTrainingOutcome& outcome);

// Names the model's features and stores the training's description as the model's attributes; the
// digestion's cleavage residues and missed cleavages are those of the enzyme the runs digest with.
void DescribeFinalModel(CDetectabilityModel& model, const CPooledRuns& pooled, const CTrainOptions& options,
                        const CTrainingFacts& facts, const CTrainingOutcome& outcome);

// Per digested peptide (test row): 1 when the final model learnt from its sequence. With the run's
// training rows, a digested peptide counts when one of those rows holds the same sequence.
std::vector<unsigned char> DigestedRowsInFinalTraining(const CPooledRuns& pooled, const CTrainOptions& options,
                                                       const CTrainingOutcome& outcome);
