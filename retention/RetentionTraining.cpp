/*
 * Turns the observations of several runs into one retention model together with the figures that
 * judge it. The observations are pooled into peptide forms with a time each, the forms are grouped
 * by shared proteins and dealt to folds, and the cross-validation on those folds yields the error
 * figures. The model handed out is then fitted anew on all peptides, so the error and window
 * stored in it come from the fold models. Forms, sequences, minutes, groups and folds share one
 * index throughout, the order of the pooled peptides.
 */
#include "retention/RetentionTraining.h"

#include <chrono>

#include "common/Error.h"
#include "retention/RetentionFeatures.h"

CRetentionTraining TrainRetentionModel(const std::vector<CRetentionObservation>& vObservations,
                                       const CPeptideProteins& proteins, const CFeatureCalculator* pCalculator,
                                       const CRetentionTrainOptions& options)
{
    const auto start = std::chrono::steady_clock::now();
    CRetentionSet set = PoolRetentionTimes(vObservations, options.m_iMinShared);
    if (set.m_vPeptides.size() < kMinRetentionPeptides) {
        throw CError::ToolInput("Only " + std::to_string(set.m_vPeptides.size()) +
                                " peptides with a retention time remain after the alignment of the runs; a model "
                                "needs at least " +
                                std::to_string(kMinRetentionPeptides) + ".");
    }
    // Entry i of these arrays and row i of the feature matrix are the pooled peptide i. The
    // features read the form, while the groups and the baseline read the plain sequence.
    std::vector<std::string> vForms;
    std::vector<std::string> vSequences;
    std::vector<double> vMinutes;
    for (const CRetentionPeptide& peptide : set.m_vPeptides) {
        vForms.push_back(peptide.m_strForm);
        vSequences.push_back(peptide.m_strSequence);
        vMinutes.push_back(peptide.m_dMinutes);
    }
    // The forms of one sequence share its proteins and so its group: they never stand on both sides.
    std::size_t iGroupNum = 0;
    const std::vector<int> vGroups = PeptideGroups(vSequences, proteins, &iGroupNum);
    // A group is never split between folds, so with fewer groups than folds at least one fold
    // would hold no peptide.
    if (iGroupNum < static_cast<std::size_t>(options.m_iFolds)) {
        throw CError::ToolInput("The peptides belong to " + std::to_string(iGroupNum) + " protein groups, fewer than the " +
                                std::to_string(options.m_iFolds) + " folds of the cross-validation.");
    }
    const std::vector<int> vFolds = PeptideFolds(vGroups, iGroupNum, options.m_iFolds, options.m_iSeed);
    const CRetentionFeatures features(pCalculator);
    const std::vector<float> vRows = features.Rows(vForms);
    const CRetentionValidation validation =
        CrossValidateRetention(vRows, features.ColumnNum(), vSequences, vMinutes, vFolds, options.m_iFolds, options.m_boost);

    CRetentionTraining training;
    CRetentionModel& model = training.m_model;
    // This fit takes every row and holds none back; its seed is the one in the options, while the
    // fold models use the seeds that follow it.
    model.m_regressor = CRetentionRegressor::Train(vRows, features.ColumnNum(), vMinutes, options.m_boost);
    model.m_vFeatureNames = features.Names();
    model.m_bCalculatorFeatures = pCalculator != nullptr;
    model.m_dFirstMinutes = set.m_dFirstMinutes;
    model.m_dLastMinutes = set.m_dLastMinutes;
    // A positive length from the options wins over the span: with none given, first and last times
    // of 12.5 and 102.5 make a gradient of 90 minutes.
    model.m_dGradientMinutes =
        options.m_dGradientMinutes > 0.0 ? options.m_dGradientMinutes : set.m_dLastMinutes - set.m_dFirstMinutes;
    // Written as a negation so that a NaN is refused too, which a test for <= 0.0 would let pass.
    if (!(model.m_dGradientMinutes > 0.0)) {
        throw CError::ToolInput("Every peptide has the same retention time: there is no gradient to learn.");
    }
    model.m_strReferenceRun = set.m_strReferenceRun;
    model.m_vRuns = set.m_vRuns;
    model.m_vLeftOutRuns = set.m_vLeftOutRuns;
    // An error measured on the final model's own training peptides would come out too small, so
    // the held-out figures stand in the model.
    model.m_dDeltaT95 = validation.m_model.m_dDeltaT95;
    model.m_dMeanAbsoluteError = validation.m_model.m_dMeanAbsoluteError;
    // A schedule looks its peptides up by plain sequence (carbamidomethylated cysteines and heavy
    // labels do not change a form): only the unmodified forms' times stand for them.
    for (const CRetentionPeptide& peptide : set.m_vPeptides) {
        if (peptide.m_strForm == peptide.m_strSequence) {
            model.m_mapObserved[peptide.m_strSequence] = CObservedRetention{peptide.m_dMinutes, peptide.m_iRunNum};
        }
    }

    CRetentionMetrics& metrics = training.m_metrics;
    metrics.m_model = validation.m_model;
    metrics.m_baseline = validation.m_baseline;
    metrics.m_dGradientMinutes = model.m_dGradientMinutes;
    metrics.m_iFolds = options.m_iFolds;
    metrics.m_iProteinGroupNum = iGroupNum;
    metrics.m_iObservationNum = vObservations.size();
    metrics.m_strReferenceRun = set.m_strReferenceRun;
    metrics.m_vRuns = set.m_vRuns;
    for (const CLeftOutRun& run : set.m_vLeftOutRuns) {
        metrics.m_vLeftOutRuns.push_back(run.m_strRun);
    }
    // The predictions listed here are the held-out ones, the same values the metrics were measured
    // on, so the two agree; the final model would give other times.
    for (std::size_t i = 0; i < vSequences.size(); ++i) {
        training.m_vPredictions.push_back(CRetentionPrediction{vForms[i], vGroups[i], vFolds[i], vMinutes[i],
                                                               validation.m_vModel[i], validation.m_vBaseline[i]});
    }
    metrics.m_dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return training;
}
