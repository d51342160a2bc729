#pragma once
// The honest measure of a detectability model: every test row is scored by a model that saw none of
// its protein's peptides. Proteins (grouped, see GroupedFolds.h) are dealt to folds; for each fold
// the model is fitted on the training rows of the other folds' proteins and scores every digested
// peptide of the fold's proteins, identified = positive. Depth, learning rate and rounds are chosen
// inside the training proteins by an inner grouped split, never on the rows being reported. Two
// baselines go through the same folds: the peptide length alone (the detection rate of each length
// among the training rows) and the cleavage probability alone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "detectability/model/DetectabilityModel.h"
#include "detectability/model/DroppedProteins.h"
#include "detectability/model/Metrics.h"
#include "results/DetectabilityTableReader.h"

// Which rows a model learns from: the run's own training rows (well-detected identified peptides and
// as many drawn never-identified ones), or every digested peptide labelled by whether it was identified.
enum class ETrainingSet { Run, Digest };
enum class EModelType { BoostedTrees, Logistic };

const char* TrainingSetName(ETrainingSet set);
const char* ModelTypeName(EModelType type);

// One or more runs as one data set. Protein groups span the runs: an accession in two runs is one protein.
class CPooledRuns {
public:
    CFeatureMatrix m_trainRows;
    std::vector<unsigned char> m_vTrainLabels;
    std::vector<int> m_vTrainGroups;
    std::vector<int> m_vTrainRuns;
    std::vector<std::string> m_vTrainPeptides;
    CFeatureMatrix m_testRows;
    std::vector<unsigned char> m_vTestLabels;
    std::vector<int> m_vTestGroups;
    std::vector<int> m_vTestRuns;
    std::vector<std::string> m_vTestPeptides;
    std::vector<std::string> m_vTestProteins;
    std::size_t m_iGroupNum = 0;
    // Each row's query: one protein (accession) within one run, numbered 0 .. m_iQueryNum - 1 over the
    // training and the test rows alike. It is what a user ranks peptides in: the top-k figures count
    // per query, and a ranking objective compares rows of one query only. (A protein group can span
    // runs and joined accessions; the same peptide of one protein in five runs is five candidates
    // of five rankings, not five copies in one.)
    std::vector<int> m_vTrainQueries;
    std::vector<int> m_vTestQueries;
    std::size_t m_iQueryNum = 0;
    std::vector<std::string> m_vRunDirectories;
    // The graded relevance of each training and test row (see GradedRelevance.h), what a ranking
    // objective learns instead of the labels; empty when it learns the labels.
    std::vector<unsigned char> m_vTrainGrades;
    std::vector<unsigned char> m_vTestGrades;
    // The digested peptides of the identified proteins the runs' abundance filters dropped (see
    // DroppedProteins.h): scored out of fold and measured apart, never learnt from. Each row's group is
    // that of the same accession, or of the same sequence, among the kept proteins (-1 for none), so
    // that its fold's model never learnt from that protein either; its query is one protein within
    // one run, numbered 0 .. m_iDroppedQueryNum - 1.
    CFeatureMatrix m_droppedRows;
    std::vector<unsigned char> m_vDroppedLabels;
    std::vector<int> m_vDroppedGroups;
    std::vector<int> m_vDroppedQueries;
    std::size_t m_iDroppedQueryNum = 0;
    int m_iMinLength = 0;
    int m_iMaxLength = 0;
};

// Moves the runs' rows into one pooled set (the runs keep their names only).
CPooledRuns PoolRuns(std::vector<CDetectabilityRun>& vRuns);

// Adds one run's dropped proteins, after the pooled runs' rows are in (each call's proteins are
// queries of their own, as those of one run).
void AddDroppedProteins(CPooledRuns& pooled, CDroppedProteinRows&& dropped);

// The fold that scores each dropped row: that of its group, or for a protein none of the kept ones
// shares, its query's number dealt round the folds.
std::vector<int> DroppedRowFolds(const CPooledRuns& pooled, const std::vector<int>& vFoldOfGroup, int iFolds);

class CTrainOptions {
public:
    int m_iFolds = 5;
    std::uint32_t m_iSeed = 0;
    // Every digested peptide: on the example it ranks better than the run's own training rows.
    ETrainingSet m_trainingSet = ETrainingSet::Digest;
    EModelType m_modelType = EModelType::BoostedTrees;
    // The tree settings; with tuning on, depth, learning rate and rounds are chosen from the grids.
    CBoostSettings m_boost;
    // Nested tuning costs about five fits per model; it is asked for, not the default.
    bool m_bTune = false;
    int m_iInnerFolds = 2;
    std::vector<int> m_vDepths = {2, 3, 4};
    std::vector<double> m_vLearningRates = {0.1};
    int m_iMaxRounds = 300;
    int m_iRoundStep = 25;
    double m_dCost = 1.0;
    // Each fit learns from at most this many rows, drawn from its training rows (0: all of them). A
    // tree learner's time grows with its rows, and a depth-3, 100-round model gains little past a
    // few tens of thousands: on a human-scale run (133,000 rows per fold) 15,000 rows cost 0.012 of
    // ROC AUC and a sixth of the time. Runs of the size of the bundled example are not touched.
    std::size_t m_iMaxTrainingRows = 15000;
    int m_iThreads = 2;
    // The tree learner's objective is m_boost.m_strObjective; a ranking one learns from the queries.
    bool Ranking() const { return m_modelType == EModelType::BoostedTrees && IsRankingObjective(m_boost.m_strObjective); }
};

// The figures of the model and the two baselines on one set of rows.
class CComparedFigures {
public:
    CRankingFigures m_model;
    CRankingFigures m_length;
    CRankingFigures m_cleavage;
};

class CCrossValidationResult {
public:
    // Out-of-fold scores of every test row.
    std::vector<double> m_vModelScores;
    std::vector<double> m_vLengthScores;
    std::vector<double> m_vCleavageScores;
    std::vector<CComparedFigures> m_vFoldFigures;
    // The mean of the folds' figures.
    CComparedFigures m_mean;
    // The figures of all out-of-fold scores together, each score taken as DetectabilityScores.txt
    // writes it (so that anything reading that file finds the same figures), and the standard
    // deviation of the folds' figures beside them: the figures the trainer reports.
    CComparedFigures m_pooled;
    CComparedFigures m_foldSpread;
    std::vector<CBoostSettings> m_vFoldSettings;
    std::vector<int> m_vFoldOfGroup;
    // The same for the dropped proteins' rows (see CPooledRuns): their out-of-fold scores and the
    // figures of all of them together.
    std::vector<double> m_vDroppedModelScores;
    std::vector<double> m_vDroppedLengthScores;
    std::vector<double> m_vDroppedCleavageScores;
    CComparedFigures m_droppedPooled;
};

// Keeps iMaxRows of the row numbers vRows (all of them when iMaxRows is 0 or not fewer), drawn
// uniformly by the seed, in their order.
void DrawRows(std::vector<std::size_t>& vRows, std::size_t iMaxRows, std::uint32_t iSeed);

// The rows a model learns from when only the groups with bAllowed[group] may be used: at most
// iMaxRows of them (0: all), drawn by the seed. With pQueries, what a ranking objective needs: the
// rows ordered by their query (a query's rows keep their order) and *pQueries each row's query.
// With pGrades, each row's graded relevance (empty when the pooled runs hold no grades).
void SelectTrainingRows(const CPooledRuns& pooled, ETrainingSet set, const std::vector<bool>& vAllowed, CFeatureMatrix& rows,
                        std::vector<unsigned char>& vLabels, std::vector<int>& vGroups, std::size_t iMaxRows = 0,
                        std::uint32_t iSeed = 0, std::vector<std::size_t>* pRows = nullptr,
                        std::vector<int>* pQueries = nullptr, std::vector<unsigned char>* pGrades = nullptr);

// The same choice without the copy of the rows: vRows gets their numbers in the training set's table.
void SelectTrainingRowNumbers(const CPooledRuns& pooled, ETrainingSet set, const std::vector<bool>& vAllowed,
                              std::vector<std::size_t>& vRows, std::vector<unsigned char>& vLabels,
                              std::vector<int>& vGroups, std::size_t iMaxRows = 0, std::uint32_t iSeed = 0,
                              std::vector<int>* pQueries = nullptr, std::vector<unsigned char>* pGrades = nullptr);

// What tuning maximises on the inner folds' held-out rows: for a ranking objective, the order the
// user meets within each protein of a run (mean NDCG plus the top-1 hit rate over vQueries); for the
// binary one, the order of all peptides (ROC AUC) plus that of the rare identified ones (PR AUC).
double TuningCriterion(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                       const std::vector<int>& vQueries, std::size_t iQueryNum, bool bRanking);

// The settings for a model of the allowed groups, chosen by their inner grouped split (the options'
// fixed settings when tuning is off or the model is not trees).
// pBins: the bin edges of the tree learner (see CLearnerRows), null to find them in the training rows.
CBoostSettings ChooseBoostSettings(const CPooledRuns& pooled, const CTrainOptions& options,
                                   const std::vector<bool>& vAllowed, std::uint32_t iSeed,
                                   const CLearnerRows* pBins = nullptr);

// A model of the allowed groups' training rows with the given tree settings (or a logistic one);
// *pRows, when given, gets the numbers of the rows it learnt from (in the training set's table).
CDetectabilityModel FitModel(const CPooledRuns& pooled, const CTrainOptions& options, const std::vector<bool>& vAllowed,
                             const CBoostSettings& settings, const CLearnerRows* pBins = nullptr,
                             std::vector<std::size_t>* pRows = nullptr);

// The length baseline of the training rows vRows of source (vLabels given for those rows): their
// detection rate per peptide length, smoothed toward the overall rate. Counted once, it scores any
// number of blocks of rows.
class CLengthBaseline {
public:
    CLengthBaseline(const CFeatureMatrix& source, const std::vector<std::size_t>& vRows,
                    const std::vector<unsigned char>& vLabels);
    std::vector<double> Scores(const CFeatureMatrix& testRows) const;

private:
    std::map<float, std::pair<double, double>> m_mapCounts; // length -> (detected, all)
    double m_dOverall = 0.0;
};

// Detection rate per peptide length among the rows (smoothed toward the overall rate), as scores of
// the test rows: the length baseline.
std::vector<double> LengthBaselineScores(const CFeatureMatrix& trainRows, const std::vector<unsigned char>& vLabels,
                                         const CFeatureMatrix& testRows);

CCrossValidationResult CrossValidate(const CPooledRuns& pooled, const CTrainOptions& options);

// Per run: the figures on the run's digested peptides of a model trained on the other runs, with every
// protein group of the held-out run left out of training too.
std::vector<CComparedFigures> LeaveOneRunOut(const CPooledRuns& pooled, const CTrainOptions& options);

// Everything a training makes: the cross-validation, the held-out runs (when asked) and the final
// model with its settings, chosen and fitted on every protein.
class CTrainingOutcome {
public:
    CCrossValidationResult m_validation;
    std::vector<CComparedFigures> m_vHeldOutRuns;
    CBoostSettings m_finalSettings;
    CDetectabilityModel m_model;
    // The rows the final model learnt from: numbers of rows of the training set's table (the test rows
    // for the digest, the run's training rows otherwise).
    std::vector<std::size_t> m_vFinalRows;
};

// Called on the calling thread, in the order of the steps, as each one is done: what was done and how
// many seconds it took.
using FitProgressFn = std::function<void(const std::string& strWhat, double dSeconds)>;

// The value bins of the tree learner are found once, on the digested peptides (feature values only,
// never labels; a spread sample of 5,000 when there are more), and shared by all fits.
// The folds, the held-out runs and the final model are independent fits: they run side by side on
// the option's threads, each with one thread of its own (the tree learner's own threads wait at every
// step of a small tree and gain little). The results do not depend on the thread count.
// fnBeside, when given, runs on a thread of its own while the fits run: the trainer adds the dropped
// proteins' rows to the pooled runs there (they take as long as a fit or two to compute, and no fit
// reads them); the folds' models score those rows once both are done, and an error of fnBeside is
// thrown after the fits.
CTrainingOutcome TrainAndMeasure(const CPooledRuns& pooled, const CTrainOptions& options, bool bLeaveOneRunOut,
                                 const FitProgressFn& fnProgress, const std::function<void()>& fnBeside = {});
