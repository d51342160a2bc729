/*
 * Turns a finished training into three forms: JSON for the metrics file, aligned text for the
 * console and string attributes on the final model. The larger builders nest the smaller ones:
 * TrainingMetricsJson and ByAbundanceJson are put together from ComparedJson and FiguresJson, and
 * FormatByAbundance from FormatComparedFigures. The row numbers in m_vFinalRows point into the
 * training rows or the test rows depending on m_trainingSet, so the options passed in must be
 * those the outcome came from. Nothing is kept between calls.
 */
#include "detectability/model/TrainingRecord.h"

#include <cstdio>
#include <tuple>
#include <unordered_set>

#include "cleavage/Digestion.h"
#include "results/MetricsKeys.h"

namespace {

// Four decimals for the console tables: 0.87656 becomes "0.8766", while the JSON and the model
// attributes get the full value. snprintf stops at the buffer's size and ends the text with a
// zero, so an enormous value is cut short.
std::string Fixed(double d)
{
    char acBuffer[64];
    std::snprintf(acBuffer, sizeof acBuffer, "%.4f", d);
    return acBuffer;
}

} // namespace

nlohmann::json FiguresJson(const CRankingFigures& figures)
{
    // A braced list whose elements are all pairs starting with a string becomes a JSON object; one
    // element that breaks the pattern would turn the whole value into an array.
    return {{metricskeys::kRocAuc, figures.m_dRocAuc},
            {metricskeys::kPrAuc, figures.m_dPrAuc},
            {metricskeys::kTop1HitRate, figures.m_dTop1HitRate},
            {metricskeys::kTop3Precision, figures.m_dTop3Precision}};
}

nlohmann::json ComparedJson(const CComparedFigures& figures)
{
    return {{metricskeys::kModel, FiguresJson(figures.m_model)},
            {metricskeys::kLength, FiguresJson(figures.m_length)},
            {metricskeys::kCleavageProbability, FiguresJson(figures.m_cleavage)}};
}

nlohmann::json BoostSettingsJson(const CBoostSettings& settings)
{
    return {
        {"max_depth", settings.m_iMaxDepth}, {"learning_rate", settings.m_dLearningRate}, {"rounds", settings.m_iRounds}};
}

std::string FormatComparedFigures(const std::string& strTitle, const CComparedFigures& figures,
                                  const CComparedFigures* pSpread)
{
    // The heads are lined up by hand with the rows below: 22 characters for the name, then 9 per
    // figure, or 21 with the spread, as "0.8765 (sd 0.0123)" takes 18 and three spaces follow.
    // Changing the decimals in Fixed or the padding of the names means changing the heads too.
    std::string strText =
        strTitle + "\n" +
        (pSpread != nullptr
             ? "                      ROC AUC (fold sd)    PR AUC (fold sd)     top-1 (fold sd)      top-3 (fold sd)\n"
             : "                      ROC AUC  PR AUC   top-1    top-3\n");
    const auto Figure = [&](double d, double dSpread) {
        return pSpread != nullptr ? Fixed(d) + " (sd " + Fixed(dSpread) + ")   " : Fixed(d) + "   ";
    };
    // Default figures stand in when no spread is given, so the loop can take addresses in both
    // cases; Figure then leaves dSpread out of the text.
    const CComparedFigures none;
    const CComparedFigures& spread = pSpread != nullptr ? *pSpread : none;
    for (const auto& [pName, pFigures, pSpreadFigures] :
         {std::tuple{"model               ", &figures.m_model, &spread.m_model},
          std::tuple{"length alone        ", &figures.m_length, &spread.m_length},
          std::tuple{"cleavage probability", &figures.m_cleavage, &spread.m_cleavage}}) {
        std::string strLine = std::string(pName) + "  " + Figure(pFigures->m_dRocAuc, pSpreadFigures->m_dRocAuc) +
                              Figure(pFigures->m_dPrAuc, pSpreadFigures->m_dPrAuc) +
                              Figure(pFigures->m_dTop1HitRate, pSpreadFigures->m_dTop1HitRate) +
                              Figure(pFigures->m_dTop3Precision, pSpreadFigures->m_dTop3Precision);
        // Figure ends in three spaces, which the last column does not need.
        strLine.erase(strLine.find_last_not_of(' ') + 1);
        strText += strLine + "\n";
    }
    return strText;
}

// Adds up labels, which is a count as long as each label is 0 or 1: final rows 0, 2 and 5 with
// labels 1, 0 and 1 give 2.
std::size_t FinalTrainingPositives(const CPooledRuns& pooled, const CTrainOptions& options, const CTrainingOutcome& outcome)
{
    const bool bRunSet = options.m_trainingSet == ETrainingSet::Run;
    // The final rows index just one of the two row sets; the other set's labels would belong to
    // unrelated peptides.
    const std::vector<unsigned char>& vSetLabels = bRunSet ? pooled.m_vTrainLabels : pooled.m_vTestLabels;
    std::size_t iPositives = 0;
    for (std::size_t iRow : outcome.m_vFinalRows) {
        iPositives += vSetLabels[iRow];
    }
    return iPositives;
}

nlohmann::json TrainingMetricsJson(const CPooledRuns& pooled, const CTrainOptions& options, const CTrainingFacts& facts,
                                   const CTrainingOutcome& outcome)
{
    const CCrossValidationResult& validation = outcome.m_validation;
    const bool bTrees = options.m_modelType == EModelType::BoostedTrees;
    nlohmann::json metrics;
    metrics[metricskeys::kModel] = FiguresJson(validation.m_pooled.m_model);
    metrics[metricskeys::kLength] = FiguresJson(validation.m_pooled.m_length);
    metrics[metricskeys::kCleavageProbability] = FiguresJson(validation.m_pooled.m_cleavage);
    metrics[metricskeys::kFigures] = "pooled out-of-fold scores; top-k per protein within a run";
    metrics[metricskeys::kFoldSpread] = ComparedJson(validation.m_foldSpread);
    metrics["fold_mean"] = ComparedJson(validation.m_mean);
    metrics[metricskeys::kObjective] = facts.m_strObjective;
    metrics["folds"] = options.m_iFolds;
    metrics["seed"] = options.m_iSeed;
    metrics["training_set"] = TrainingSetName(options.m_trainingSet);
    metrics["model_type"] = ModelTypeName(options.m_modelType);
    // False for any model type but boosted trees, even when m_bTune is set.
    metrics["tuned"] = options.m_bTune && bTrees;
    metrics["fold_figures"] = nlohmann::json::array();
    for (std::size_t f = 0; f < validation.m_vFoldFigures.size(); ++f) {
        nlohmann::json fold = ComparedJson(validation.m_vFoldFigures[f]);
        // Only boosted trees have their fold settings read, and m_vFoldSettings must then have an
        // entry for each fold in m_vFoldFigures.
        if (bTrees) {
            fold["settings"] = BoostSettingsJson(validation.m_vFoldSettings[f]);
        }
        metrics["fold_figures"].push_back(fold);
    }
    // Each run's digested peptides are a stretch of DetectabilityScores.txt, in the runs' order.
    metrics[metricskeys::kRuns] = nlohmann::json::array();
    // Sums the rows of the runs already listed. The stored first row counts from 1 and leaves out
    // the table's header: runs of 100 and 50 rows start at 1 and 101.
    std::size_t iFirstRow = 0;
    for (std::size_t r = 0; r < facts.m_vRunDirectories.size(); ++r) {
        metrics[metricskeys::kRuns].push_back({{metricskeys::kDirectory, facts.m_vRunDirectories[r]},
                                               {metricskeys::kFirstScoreRow, iFirstRow + 1},
                                               {metricskeys::kScoreRows, facts.m_vRunTestRows[r]}});
        iFirstRow += facts.m_vRunTestRows[r];
    }
    // The key is absent when no run was held out. Entry r takes the name of directory r, so the
    // held-out figures must follow the order of the runs.
    if (!outcome.m_vHeldOutRuns.empty()) {
        metrics["leave_one_run_out"] = nlohmann::json::array();
        for (std::size_t r = 0; r < outcome.m_vHeldOutRuns.size(); ++r) {
            nlohmann::json row = ComparedJson(outcome.m_vHeldOutRuns[r]);
            row["directory"] = facts.m_vRunDirectories[r];
            metrics["leave_one_run_out"].push_back(row);
        }
    }
    if (bTrees) {
        metrics["final_settings"] = BoostSettingsJson(outcome.m_finalSettings);
    }
    metrics["training_rows"] = outcome.m_vFinalRows.size();
    metrics["max_training_rows"] = options.m_iMaxTrainingRows;
    metrics["training_positives"] = FinalTrainingPositives(pooled, options, outcome);
    metrics["protein_groups"] = pooled.m_iGroupNum;
    const nlohmann::json byAbundance = ByAbundanceJson(pooled, outcome);
    if (!byAbundance.is_null()) {
        metrics[metricskeys::kByAbundance] = byAbundance;
    }
    return metrics;
}

// Each query has one flag that its rows' labels are OR-ed into, so several identified peptides
// count once: labels 1, 1, 0 with queries 0, 0, 1 give 1. Labels must be 0 or 1 for the flags to
// add up to a count, and query numbers must lie between 0 and iQueryNum - 1.
std::size_t ProteinsWithIdentified(const std::vector<unsigned char>& vLabels, const std::vector<int>& vQueries,
                                   std::size_t iQueryNum)
{
    std::vector<unsigned char> vIdentified(iQueryNum, 0);
    for (std::size_t i = 0; i < vLabels.size(); ++i) {
        vIdentified[static_cast<std::size_t>(vQueries[i])] |= vLabels[i];
    }
    std::size_t iProteins = 0;
    for (unsigned char c : vIdentified) {
        iProteins += c;
    }
    return iProteins;
}

nlohmann::json ByAbundanceJson(const CPooledRuns& pooled, const CTrainingOutcome& outcome)
{
    // nullptr converts to a JSON null, on which TrainingMetricsJson leaves the key out. Without
    // dropped rows the kept side would only repeat the pooled figures.
    if (pooled.m_vDroppedLabels.empty()) {
        return nullptr;
    }
    const CCrossValidationResult& validation = outcome.m_validation;
    nlohmann::json kept = ComparedJson(validation.m_pooled);
    kept[metricskeys::kProteins] = ProteinsWithIdentified(pooled.m_vTestLabels, pooled.m_vTestQueries, pooled.m_iQueryNum);
    kept[metricskeys::kPeptides] = pooled.m_vTestLabels.size();
    nlohmann::json dropped = ComparedJson(validation.m_droppedPooled);
    dropped[metricskeys::kProteins] =
        ProteinsWithIdentified(pooled.m_vDroppedLabels, pooled.m_vDroppedQueries, pooled.m_iDroppedQueryNum);
    dropped[metricskeys::kPeptides] = pooled.m_vDroppedLabels.size();
    return {{metricskeys::kKept, kept},
            {metricskeys::kDropped, dropped},
            {metricskeys::kFigures,
             "pooled out-of-fold scores; kept: the proteins of the runs' test sets (upper halves by "
             "spectral count and by coverage); dropped: the other identified proteins with a sequence, "
             "never learnt from; proteins: those with an identified peptide, over which top-k is "
             "counted, each within its run"}};
}

// Console counterpart of ByAbundanceJson, with the same test, figures and counts, so the two
// agree. It gives two tables, one after the other, without fold spreads, or an empty string.
std::string FormatByAbundance(const CPooledRuns& pooled, const CTrainingOutcome& outcome)
{
    if (pooled.m_vDroppedLabels.empty()) {
        return "";
    }
    const CCrossValidationResult& validation = outcome.m_validation;
    const auto Title = [](const std::string& strWhich, std::size_t iProteins, std::size_t iPeptides) {
        return "Out-of-fold figures on the " + strWhich + " (" + std::to_string(iProteins) +
               " with an identified peptide, " + std::to_string(iPeptides) + " digested peptides):";
    };
    return FormatComparedFigures(
               Title("proteins the abundance filter kept",
                     ProteinsWithIdentified(pooled.m_vTestLabels, pooled.m_vTestQueries, pooled.m_iQueryNum),
                     pooled.m_vTestLabels.size()),
               validation.m_pooled) +
           FormatComparedFigures(
               Title("identified proteins the abundance filter dropped",
                     ProteinsWithIdentified(pooled.m_vDroppedLabels, pooled.m_vDroppedQueries, pooled.m_iDroppedQueryNum),
                     pooled.m_vDroppedLabels.size()),
               validation.m_droppedPooled);
}

void DescribeFinalModel(CDetectabilityModel& model, const CPooledRuns& pooled, const CTrainOptions& options,
                        const CTrainingFacts& facts, const CTrainingOutcome& outcome)
{
    const CRankingFigures& figures = outcome.m_validation.m_pooled.m_model;
    const std::size_t iTrainRows = outcome.m_vFinalRows.size();
    const std::size_t iTrainPositives = FinalTrainingPositives(pooled, options, outcome);
    const std::vector<std::string>& vFeatureNames = facts.m_vFeatureNames;
    // Attributes are set as text. dump() writes enough digits to read the same double back,
    // whereas std::to_string stops at six decimals and would turn 0.00000025 into "0.000000".
    const auto SetNumber = [&](const std::string& strKey, double d) {
        model.SetAttribute(strKey, nlohmann::json(d).dump());
    };
    // The predictor digests new proteins as the training runs did: the enzyme's rules and the runs'
    // peptide lengths.
    const CEnzyme enzyme;
    model.SetFeatureNames(vFeatureNames);
    // Lists are stored as the text of a JSON array, so a name or path that holds a comma or a
    // space can still be told from its neighbours.
    model.SetAttribute("feature_names", nlohmann::json(vFeatureNames).dump());
    model.SetAttribute("model_type", ModelTypeName(options.m_modelType));
    model.SetAttribute("training_set", TrainingSetName(options.m_trainingSet));
    model.SetAttribute("training_rows", std::to_string(iTrainRows));
    model.SetAttribute("training_positives", std::to_string(iTrainPositives));
    // Both counts are unsigned; with labels of 0 or 1 the positives cannot exceed the rows, so the
    // difference does not wrap.
    model.SetAttribute("training_negatives", std::to_string(iTrainRows - iTrainPositives));
    model.SetAttribute("training_runs", nlohmann::json(facts.m_vRunDirectories).dump());
    model.SetAttribute("objective", facts.m_strObjective);
    SetNumber("cv_roc_auc", figures.m_dRocAuc);
    SetNumber("cv_pr_auc", figures.m_dPrAuc);
    SetNumber("cv_top1_hit_rate", figures.m_dTop1HitRate);
    SetNumber("cv_top3_precision", figures.m_dTop3Precision);
    model.SetAttribute("cv_folds", std::to_string(options.m_iFolds));
    model.SetAttribute("cv_seed", std::to_string(options.m_iSeed));
    model.SetAttribute("min_peptide_length", std::to_string(pooled.m_iMinLength));
    model.SetAttribute("max_peptide_length", std::to_string(pooled.m_iMaxLength));
    model.SetAttribute("cleavage_sites", enzyme.m_strCleavageSites);
    model.SetAttribute("max_missed_cleavages", std::to_string(enzyme.m_iMaxMissedCleavages));
    model.SetAttribute("program_version", ORVAN_VERSION);
    // These three attributes are set for boosted trees alone, so a reader has to look at
    // model_type before expecting them.
    if (options.m_modelType == EModelType::BoostedTrees) {
        const CBoostSettings& settings = outcome.m_finalSettings;
        model.SetAttribute("max_depth", std::to_string(settings.m_iMaxDepth));
        SetNumber("learning_rate", settings.m_dLearningRate);
        model.SetAttribute("rounds", std::to_string(settings.m_iRounds));
    }
}

std::vector<unsigned char> DigestedRowsInFinalTraining(const CPooledRuns& pooled, const CTrainOptions& options,
                                                       const CTrainingOutcome& outcome)
{
    std::vector<unsigned char> vInTrainingSet(pooled.m_vTestLabels.size(), 0);
    if (options.m_trainingSet == ETrainingSet::Run) {
        // The final rows index the training rows here, not the digested ones, so the peptide
        // sequence is the link between the two. A sequence that was digested from two proteins is
        // marked in both rows.
        std::unordered_set<std::string> setTrainPeptides;
        for (std::size_t iRow : outcome.m_vFinalRows) {
            setTrainPeptides.insert(pooled.m_vTrainPeptides[iRow]);
        }
        for (std::size_t i = 0; i < vInTrainingSet.size(); ++i) {
            vInTrainingSet[i] = setTrainPeptides.count(pooled.m_vTestPeptides[i]) != 0 ? 1 : 0;
        }
    } else {
        // In this case the final rows are test row numbers themselves, so they index
        // vInTrainingSet directly.
        for (std::size_t iRow : outcome.m_vFinalRows) {
            vInTrainingSet[iRow] = 1;
        }
    }
    return vInTrainingSet;
}
