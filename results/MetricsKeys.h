#pragma once
// The keys of DetectabilityModelMetrics.json that the QC report reads back: the trainer writes them and
// the report reads them from here, so that a renamed key cannot leave the report's tables empty.
namespace metricskeys {

// The three scorers every figure is given for: the model and the two baselines it must beat.
inline constexpr const char* kModel = "model";
inline constexpr const char* kLength = "length";
inline constexpr const char* kCleavageProbability = "cleavage_probability";

// The four figures of a scorer.
inline constexpr const char* kRocAuc = "roc_auc";
inline constexpr const char* kPrAuc = "pr_auc";
inline constexpr const char* kTop1HitRate = "top1_hit_rate";
inline constexpr const char* kTop3Precision = "top3_precision";
inline constexpr const char* kFigureKeys[] = {kRocAuc, kPrAuc, kTop1HitRate, kTop3Precision};

// What the figures describe, and how the trees were trained.
inline constexpr const char* kFigures = "figures";
inline constexpr const char* kObjective = "objective";
inline constexpr const char* kFoldSpread = "fold_spread";

// Each run's stretch of DetectabilityScores.txt.
inline constexpr const char* kRuns = "runs";
inline constexpr const char* kDirectory = "directory";
inline constexpr const char* kFirstScoreRow = "first_score_row";
inline constexpr const char* kScoreRows = "score_rows";

// The figures on the proteins the run's abundance filter kept and on those it dropped.
inline constexpr const char* kByAbundance = "by_abundance";
inline constexpr const char* kKept = "kept";
inline constexpr const char* kDropped = "dropped";
inline constexpr const char* kProteins = "proteins";
inline constexpr const char* kPeptides = "peptides";

} // namespace metricskeys
