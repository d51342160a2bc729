// TrainDetectabilityModel: fits the peptide detectability model on the training and test sets of one
// or more full runs, measures it by protein-grouped cross-validation beside two baselines, and writes
// the model (DetectabilityModel.json), its figures (DetectabilityModelMetrics.json) and the
// out-of-fold score of every digested peptide (DetectabilityScores.txt).
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/FolderLock.h"
#include "common/OutputSet.h"
#include "common/OutputFile.h"
#include "common/Report.h"
#include "common/ToolMain.h"
#include "common/Progress.h"
#include "detectability/model/CrossValidation.h"
#include "detectability/model/DetectabilityModel.h"
#include "detectability/model/GradedRelevance.h"
#include "detectability/model/ScoreTable.h"
#include "detectability/model/TrainingCalibration.h"
#include "detectability/model/TrainingRecord.h"
#include "report/QcReport.h"
#include "results/ResultFiles.h"
#include "results/DetectabilityTableReader.h"
#include "tools/OptionChecks.h"

namespace fs = std::filesystem;

namespace {

// XGBoost's name of the objective of --objective.
std::string ObjectiveOption(const std::string& strObjective)
{
    // Of the three values the option accepts, only binary has a different name there; rank:ndcg
    // and rank:pairwise pass through as typed.
    return strObjective == "binary" ? "binary:logistic" : strObjective;
}

// The cross-validated figures come with the spread of their folds. A held-out run has one model
// and so no spread, and leaves pSpread null.
void PrintFigures(const std::string& strTitle, const CComparedFigures& figures, const CComparedFigures* pSpread = nullptr)
{
    std::cout << FormatComparedFigures(strTitle, figures, pSpread);
    // Sends the whole block out at once instead of leaving it in the buffer while later steps run.
    std::cout.flush();
}

// Every file goes to --output, or into the one result directory.
std::string OutputDirectory(const std::vector<std::string>& vRunDirectories, const std::string& strOutput)
{
    if (!strOutput.empty()) {
        std::error_code ec;
        // The overload with an error code does not throw when the directory cannot be made. The
        // code itself is not read: the directory test that follows decides, so a directory that
        // already exists passes and a plain file of that name is refused.
        fs::create_directories(strOutput, ec);
        if (!fs::is_directory(strOutput)) {
            throw CDetectabilityError("Cannot create the output directory " + strOutput);
        }
        return strOutput;
    }
    // One run without --output gets its files beside its own results. With two or more, none of
    // them is the obvious home of a pooled model, so the choice is left to the caller.
    if (vRunDirectories.size() > 1) {
        throw CDetectabilityError("Several result directories need --output DIR for the pooled model.");
    }
    // There is a first element because RESULT_DIR is a required option.
    return vRunDirectories.front();
}

// Turns the false return of SaveResultFile, with its reason, into the exception that ToolMain
// reports. A failed write therefore leaves Run before the output set is committed.
void WriteText(const std::string& strPath, const std::string& strText)
{
    std::string strReason;
    if (!SaveResultFile(strPath, strText, strReason)) {
        throw CDetectabilityError(strReason);
    }
}

// The files the training writes into the output directory; a special file under any of them is
// refused before the training, not after it.
constexpr const char* kOutputNames[] = {kDetectabilityModelFileName, kDetectabilityMetricsFileName,
                                        kDetectabilityScoresFileName};

// What one training asks for, parsed once from its command line: the trainer's own options
// (CTrainOptions) and, beside them, the inputs, the output and the choices read into those options.
class CDetectabilityToolSettings {
public:
    // The order given here is the index used throughout Run: the length ranges, the test row
    // counts, the spectral counts and the held-out figures all match it position by position.
    std::vector<std::string> m_vRunDirectories;
    // Empty: the one result directory given.
    std::string m_strOutput;
    // The four text options keep the words as typed. CompleteDetectabilitySettings translates them
    // into the trainer's options, so a new word needs both a place in the option's list and a case
    // there.
    std::string m_strTrainOn = "digest";
    std::string m_strModel = "trees";
    // This default only holds for trees; with --model logistic it gives way to binary.
    std::string m_strObjective = "rank:ndcg";
    std::string m_strRelevance = "binary";
    // Most numeric options are bound straight to these fields, so the values they start with are
    // the defaults that --help shows.
    CTrainOptions m_trainOptions;
    // Two flags instead of one, so that giving both can be noticed and refused. Only this one is
    // carried into the trainer's options; m_bNoTune just states the default.
    bool m_bTune = false;
    bool m_bNoTune = false;
    bool m_bKeptOnly = false;
    bool m_bLeaveOneRunOut = false;
    // --relevance counts: the ranking learns graded relevance.
    bool m_bGraded = false;
};

// Binds each option to a field of settings by reference. Parsing writes through these references,
// so settings must outlive the parse, and capture_default_str reads the field at the moment of the
// call, so the defaults must already be in place.
void AddDetectabilityOptions(CLI::App& app, CDetectabilityToolSettings& settings)
{
    app.add_option("RESULT_DIR", settings.m_vRunDirectories, "result directories of full runs (one model on all of them)")
        ->required();
    app.add_option("-o,--output", settings.m_strOutput, "directory for the outputs (required with several RESULT_DIRs)");
    app.add_option("-k,--folds", settings.m_trainOptions.m_iFolds, "folds of the protein-grouped cross-validation")
        ->check(CLI::Range(2, 100))
        ->capture_default_str();
    // The upper limit is 2^32 - 1, the largest value of an unsigned 32-bit number.
    app.add_option("--seed", settings.m_trainOptions.m_iSeed, "seed of the folds and of the tree learner")
        ->check(optionchecks::WholeBetween(0, 4294967295LL, "give a seed from 0 to 4294967295"))
        ->capture_default_str();
    app.add_option("--train-on", settings.m_strTrainOn,
                   "digest: every digested peptide, labelled identified or not; run: the run's training rows")
        ->check(CLI::IsMember({"run", "digest"}))
        ->capture_default_str();
    app.add_option("--model", settings.m_strModel, "trees (gradient-boosted, XGBoost) or logistic (L2, LIBLINEAR)")
        ->check(CLI::IsMember({"trees", "logistic"}))
        ->capture_default_str();
    app.add_option("--objective", settings.m_strObjective,
                   "what the trees learn: rank:ndcg or rank:pairwise (the order of the peptides within each "
                   "protein of each run), or binary (identified or not, over all peptides)")
        ->check(CLI::IsMember({"binary", "rank:ndcg", "rank:pairwise"}))
        ->capture_default_str();
    // By the rule in the help text a count of 1 gives grade 1, counts 2 and 3 give grade 2, and a
    // count of 5 gives 1 + floor(2.32) = 3. The cap is taken from the constant, so the text
    // follows it when it changes.
    app.add_option("--relevance", settings.m_strRelevance,
                   "what a ranking objective learns of each peptide: binary (identified or not) or counts (grades "
                   "from its spectral count in its run: 0 not identified, else 1 + floor(log2(count)), at most " +
                       std::to_string(kMaxRelevanceGrade) + "); the figures are measured on identified or not either way")
        ->check(CLI::IsMember({"binary", "counts"}))
        ->capture_default_str();
    app.add_option("--cost", settings.m_trainOptions.m_dCost, "cost C of the logistic regression")
        ->check(optionchecks::Positive("the cost C must be a number above 0"))
        ->capture_default_str();
    app.add_flag("--tune", settings.m_bTune,
                 "choose depth, learning rate and rounds from --depths, --learning-rates and --max-rounds by a "
                 "grouped split inside the training proteins of each fold: by the mean NDCG plus the top-1 hit "
                 "rate within each protein of a run for rank:ndcg and rank:pairwise, by ROC AUC plus PR AUC for "
                 "binary");
    app.add_flag("--no-tune", settings.m_bNoTune, "use --depth, --learning-rate and --rounds as given (the default)");
    app.add_option("--depth", settings.m_trainOptions.m_boost.m_iMaxDepth, "tree depth (without --tune)")
        ->check(CLI::Range(1, 20))
        ->capture_default_str();
    app.add_option("--learning-rate", settings.m_trainOptions.m_boost.m_dLearningRate, "learning rate (without --tune)")
        ->check(CLI::Range(1e-4, 1.0))
        ->capture_default_str();
    app.add_option("--rounds", settings.m_trainOptions.m_boost.m_iRounds, "boosting rounds (without --tune)")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--max-bin", settings.m_trainOptions.m_boost.m_iMaxBin, "value bins per feature of the tree learner")
        ->check(CLI::Range(2, 1024))
        ->capture_default_str();
    app.add_option("--subsample", settings.m_trainOptions.m_boost.m_dSubsample,
                   "share of the training rows each tree of the tree learner is grown on")
        ->check(CLI::Range(0.001, 1.0))
        ->capture_default_str();
    // The delimiter splits a value such as 4,6,8 into three depths, and the range check is applied
    // to each of them.
    app.add_option("--depths", settings.m_trainOptions.m_vDepths, "tree depths the tuning tries")
        ->delimiter(',')
        ->check(CLI::Range(1, 20))
        ->capture_default_str();
    app.add_option("--learning-rates", settings.m_trainOptions.m_vLearningRates, "learning rates the tuning tries")
        ->delimiter(',')
        ->check(CLI::Range(1e-4, 1.0))
        ->capture_default_str();
    // The lower limit equals one step of 25, so there is at least one number of rounds to try.
    app.add_option("--max-rounds", settings.m_trainOptions.m_iMaxRounds, "most rounds the tuning tries (in steps of 25)")
        ->check(CLI::Range(25, 100000))
        ->capture_default_str();
    app.add_option("--inner-folds", settings.m_trainOptions.m_iInnerFolds,
                   "folds of the grouped split that chooses the settings")
        ->check(CLI::Range(2, 20))
        ->capture_default_str();
    app.add_option("--max-training-rows", settings.m_trainOptions.m_iMaxTrainingRows,
                   "each fit learns from at most this many rows, drawn by the seed (0: all)")
        ->check(optionchecks::WholeAtLeast(0, "give 0 or more rows (0: all)"))
        ->capture_default_str();
    // The same number is also handed to the reading of the runs, the spectral counts and the
    // dropped proteins' rows, and it decides whether those rows are computed beside the fits or
    // before them.
    app.add_option("--threads", settings.m_trainOptions.m_iThreads,
                   "fits run side by side (folds, held-out runs, final model)")
        ->check(optionchecks::WholeBetween(1, 256, "give 1 to 256 threads"))
        ->capture_default_str();
    app.add_flag("--kept-only", settings.m_bKeptOnly,
                 "measure on the proteins the runs' abundance filters kept only; by default the identified "
                 "proteins they dropped are read from each run's inputs (recorded in its RunSummary.json), "
                 "scored out of fold and measured apart");
    app.add_flag("--leave-one-run-out", settings.m_bLeaveOneRunOut,
                 "per run, the figures of a model trained on the other runs without the run's proteins");
    NameOptionValues(
        app, {{"--output", "DIR"}, {"--seed", "S"}, {"--cost", "C"}, {"--depths", "N,..."}, {"--learning-rates", "X,..."}});
}

// After parsing: the choices read into the trainer's options, and the checks across options. Throws
// the first refusal.
void CompleteDetectabilitySettings(const CLI::App& app, CDetectabilityToolSettings& settings)
{
    // The steps below build on each other: the model type settles the objective, and the check on
    // graded relevance asks the trainer's options only once both are stored in them.
    if (settings.m_bTune && settings.m_bNoTune) {
        throw CDetectabilityError("--tune and --no-tune exclude each other.");
    }
    settings.m_trainOptions.m_bTune = settings.m_bTune;
    // The option check has already limited the words to digest and run, so everything that is not
    // digest is run. The model type below relies on its own check in the same way.
    settings.m_trainOptions.m_trainingSet = settings.m_strTrainOn == "digest" ? ETrainingSet::Digest : ETrainingSet::Run;
    settings.m_trainOptions.m_modelType =
        settings.m_strModel == "logistic" ? EModelType::Logistic : EModelType::BoostedTrees;
    // The ranking default is the trees'; a logistic regression learns the binary objective.
    if (settings.m_trainOptions.m_modelType != EModelType::BoostedTrees) {
        // The count tells a typed objective from the default. --model logistic alone silently
        // falls back to binary, --model logistic --objective rank:ndcg is refused, and --objective
        // binary is accepted with either model.
        if (settings.m_strObjective != "binary" && app.count("--objective") > 0) {
            throw CDetectabilityError("--objective " + settings.m_strObjective + " needs --model trees.");
        }
        settings.m_strObjective = "binary";
    }
    // The tree learner gets XGBoost's name, while m_strObjective keeps the short word that is
    // printed and recorded among the training facts.
    settings.m_trainOptions.m_boost.m_strObjective = ObjectiveOption(settings.m_strObjective);
    settings.m_bGraded = settings.m_strRelevance == "counts";
    if (settings.m_bGraded && !settings.m_trainOptions.Ranking()) {
        throw CDetectabilityError("--relevance counts needs a ranking objective (--objective rank:ndcg or rank:pairwise "
                                  "with --model trees).");
    }
    // The tree learner's settings have a seed and a thread count of their own. They are filled
    // here from the one --seed and --threads, after parsing, because before it the fields hold
    // only the defaults.
    settings.m_trainOptions.m_boost.m_iSeed = settings.m_trainOptions.m_iSeed;
    settings.m_trainOptions.m_boost.m_iThreads = settings.m_trainOptions.m_iThreads;
    // With a single run there would be no other run left to train on.
    if (settings.m_bLeaveOneRunOut && settings.m_vRunDirectories.size() < 2) {
        throw CDetectabilityError("--leave-one-run-out needs at least two result directories.");
    }
}

// Goes from the options through loading and pooling to training, and only then touches the output
// files. Expected failures leave as exceptions for ToolMain to report; the return value is 0 or
// the status of the option parser.
int Run(int argc, char** argv)
{
    CLI::App app{"Trains the peptide detectability model on the result directories of full runs and measures\n"
                 "it by cross-validation with whole proteins held out (grouped across the runs)."};
    CConsoleLogReporter reporter(CConsoleLogReporter::ELog::None);
    CDetectabilityToolSettings settings;
    AddDetectabilityOptions(app, settings);
    // --help on standard output, option errors on standard error.
    if (int iStatus = 0; !optionchecks::ParseToolOptions(app, argc, argv, std::cout, iStatus)) {
        // --help ends here too, before any directory is created, locked or read.
        return iStatus;
    }
    // Has to follow the parse, since it asks which options were typed, and comes before the output
    // directory is created, so that refused options leave no new directory behind.
    CompleteDetectabilitySettings(app, settings);
    // From here on the settings are complete and only read, through these constant names.
    const std::vector<std::string>& vRunDirectories = settings.m_vRunDirectories;
    const std::string& strOutput = settings.m_strOutput;
    const std::string& strObjective = settings.m_strObjective;
    const CTrainOptions& options = settings.m_trainOptions;
    const bool bKeptOnly = settings.m_bKeptOnly;
    const bool bLeaveOneRunOut = settings.m_bLeaveOneRunOut;
    const bool bGraded = settings.m_bGraded;
    // May create the directory, which has to exist before it can be locked.
    const std::string strOutputDirectory = OutputDirectory(vRunDirectories, strOutput);
    // The output directory is this training's alone from here on.
    LockToolOutputFolder(strOutputDirectory);
    for (const char* pName : kOutputNames) {
        // An empty reason means that the name can be written to.
        const std::string strRefusal = SpecialFileReason((fs::path(strOutputDirectory) / pName).string());
        if (!strRefusal.empty()) {
            throw CDetectabilityError(strRefusal);
        }
    }

    // Each step's time on standard error, so that a long training shows how far it got.
    const auto fnProgress = [](const std::string& strWhat, double dSeconds) {
        // One decimal of the seconds fits easily; snprintf would cut a longer text short instead
        // of writing past the buffer.
        char acSeconds[32];
        std::snprintf(acSeconds, sizeof acSeconds, "%.1f", dSeconds);
        std::cerr << strWhat << " in " << acSeconds << " s" << std::endl;
    };
    std::vector<CDetectabilityRun> vRuns;
    // Pooling puts the rows of the runs together, so each run's own number of digested peptides is
    // noted while it is loaded, for the training facts.
    std::vector<size_t> vRunTestRows;
    for (const std::string& strDirectory : vRunDirectories) {
        const auto start = std::chrono::steady_clock::now();
        // The values of the training rows are asked for only when the model learns from them, that
        // is with --train-on run. Their labels are counted below in either case.
        const bool bTrainValues = options.m_trainingSet == ETrainingSet::Run;
        vRuns.push_back(LoadDetectabilityRun(strDirectory, options.m_iThreads, bTrainValues));
        fnProgress("Read " + strDirectory, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        vRunTestRows.push_back(vRuns.back().m_vTestLabels.size());
        std::cout << "Read " << vRuns.back().m_vTrainLabels.size() << " training rows and "
                  << vRuns.back().m_vTestLabels.size() << " digested peptides from " << strDirectory << "\n";
    }
    // Kept for the dropped proteins: their peptides are computed later with the same length limits
    // as the run they belong to.
    std::vector<std::pair<int, int>> vLengthRanges;
    for (const CDetectabilityRun& run : vRuns) {
        vLengthRanges.emplace_back(run.m_iMinLength, run.m_iMaxLength);
    }
    // The shared state of all that follows: the grades are set in it, the dropped proteins are
    // added to it, and the training, the figures and the score table read from it.
    CPooledRuns pooled = PoolRuns(vRuns);
    if (bGraded) {
        // The counts are in the run's peptide table, found through its run summary as the dropped
        // proteins' rows are.
        std::vector<std::unordered_map<std::string, int>> vRunCounts;
        for (const std::string& strDirectory : vRunDirectories) {
            vRunCounts.push_back(ReadRunSpectralCounts(strDirectory, options.m_iThreads, reporter));
        }
        SetRelevanceGrades(pooled, vRunCounts);
        // Counts the grades of the rows the model will learn from, which depend on the training
        // set chosen.
        const std::vector<unsigned char>& vGrades =
            options.m_trainingSet == ETrainingSet::Run ? pooled.m_vTrainGrades : pooled.m_vTestGrades;
        // Grades start at 0 and the highest one is included, hence the + 1. A grade is used
        // directly as an index, so it must not exceed kMaxRelevanceGrade.
        std::vector<size_t> vGradeRows(kMaxRelevanceGrade + 1, 0);
        for (unsigned char c : vGrades) {
            ++vGradeRows[c];
        }
        std::cerr << "Relevance: grades from spectral counts, rows per grade 0.." << kMaxRelevanceGrade << ":";
        for (size_t n : vGradeRows) {
            std::cerr << " " << n;
        }
        std::cerr << std::endl;
    }
    // The names the model records, read now so that runs named otherwise are refused before the training.
    const std::vector<std::string> vFeatureNames = ReadRunsValueNames(vRunDirectories);
    // The dropped proteins' rows are computed beside the fits (which do not read them) and only add
    // figures: a run whose inputs are not found goes without them. Their lines are kept and told after
    // the fits, so that standard error has the same lines in the same order for any thread count.
    CRecordingReporter droppedReporter;
    // Captures by reference and may run while TrainAndMeasure is working, so what it uses must
    // stay alive until that call returns. It writes only to pooled and droppedReporter, not to the
    // console.
    const auto fnAddDropped = [&] {
        const CProgressToReporter progressLines(droppedReporter);
        for (size_t r = 0; r < vRunDirectories.size(); ++r) {
            const auto start = std::chrono::steady_clock::now();
            try {
                // The rows are loaded before AddDroppedProteins is entered, so a load that throws
                // adds nothing to pooled.
                AddDroppedProteins(pooled,
                                   LoadDroppedProteinRows(vRunDirectories[r], vLengthRanges[r].first,
                                                          vLengthRanges[r].second, options.m_iThreads, droppedReporter));
            } catch (const CDetectabilityError& e) {
                // The catch is inside the loop: one run without its inputs costs only its own
                // figures, and the next run is still tried. Other exceptions, such as running out
                // of memory, are not held back here.
                droppedReporter.Diagnostic("Note:\tNo figures on the dropped proteins of " + vRunDirectories[r] + ": " +
                                           e.what() + "\n");
                continue;
            }
            char acSeconds[32];
            std::snprintf(acSeconds, sizeof acSeconds, "%.1f",
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            droppedReporter.Diagnostic("Computed the rows of the dropped proteins of " + vRunDirectories[r] + " in " +
                                       acSeconds + " s\n");
        }
    };
    size_t iTestIdentified = 0;
    // The labels are 0 or 1, so their sum is the number of identified peptides: 1, 0, 1 gives 2.
    for (unsigned char c : pooled.m_vTestLabels) {
        iTestIdentified += c;
    }
    std::cout << "Protein groups: " << pooled.m_iGroupNum << "; digested peptides: " << pooled.m_vTestLabels.size() << " ("
              << iTestIdentified << " identified)\n"
              << "Model: " << ModelTypeName(options.m_modelType)
              << ", training set: " << TrainingSetName(options.m_trainingSet) << std::endl;
    std::cerr << "Objective: " << strObjective << std::endl;

    // On one thread the two would only take turns on it.
    const bool bBeside = !bKeptOnly && options.m_iThreads > 1;
    // Three cases: with --kept-only the dropped proteins are left out altogether, on one thread
    // they are computed here before the fits, and on more threads the function is handed to
    // TrainAndMeasure instead.
    if (!bKeptOnly && !bBeside) {
        fnAddDropped();
    }
    // An empty function stands for no work beside the fits. It also gives both branches of the
    // conditional one type, to which the lambda is converted.
    CTrainingOutcome outcome =
        TrainAndMeasure(pooled, options, bLeaveOneRunOut, fnProgress, bBeside ? fnAddDropped : std::function<void()>());
    // Only now is the function sure to have finished on either path, so the kept lines are
    // complete.
    droppedReporter.Emit(reporter);
    // A reference into outcome, which must therefore stay in place. The changes to outcome.m_model
    // further down do not touch it.
    const CCrossValidationResult& validation = outcome.m_validation;
    PrintFigures("Cross-validated figures (" + std::to_string(options.m_iFolds) + " folds of whole proteins, seed " +
                     std::to_string(options.m_iSeed) +
                     "; the out-of-fold scores pooled, beside the standard deviation of the folds' figures; top-k per "
                     "protein within a run):",
                 validation.m_pooled, &validation.m_foldSpread);
    // The figures at position r belong to the run directory at the same position.
    for (size_t r = 0; r < outcome.m_vHeldOutRuns.size(); ++r) {
        PrintFigures("Held-out run " + vRunDirectories[r] + " (trained on the other runs without its proteins):",
                     outcome.m_vHeldOutRuns[r]);
    }

    std::cerr << FormatByAbundance(pooled, outcome);

    // Gathers what neither the pooled rows nor the options hold, so that the figures file and the
    // model's description are given the same facts.
    CTrainingFacts facts;
    facts.m_vRunDirectories = vRunDirectories;
    facts.m_vRunTestRows = vRunTestRows;
    facts.m_strObjective = strObjective;
    facts.m_vFeatureNames = vFeatureNames;
    // Kept open for changes: the relevance and the calibration are still added below, which is why
    // it is written to disk only after them.
    nlohmann::json metrics = TrainingMetricsJson(pooled, options, facts, outcome);
    DescribeFinalModel(outcome.m_model, pooled, options, facts, outcome);
    // Recorded in both the model and the figures. Binary relevance adds neither entry, so a
    // missing entry means binary.
    if (bGraded) {
        outcome.m_model.SetAttribute("relevance", "counts");
        metrics["relevance"] = "counts";
    }
    // The probability beside the ranking score: a map of the out-of-fold scores, measured on held-out
    // proteins (none without digested peptides to map).
    if (!validation.m_vModelScores.empty()) {
        // The final model's scores on its own training rows would look better than its scores on
        // new proteins, so the map is fitted on scores each peptide got from a model that had not
        // seen its protein.
        const CCalibrationOutcome calibration = CalibrateOutOfFold(pooled, validation, options.m_iFolds);
        std::cerr << FormatCalibration(calibration, vRunDirectories);
        metrics["calibration"] = CalibrationJson(calibration, vRunDirectories);
        // Has to happen before the model is saved, or the file would lack the calibration.
        SetModelCalibration(outcome.m_model, calibration.m_map);
    }
    // The model, its figures, its scores and its views appear together, or not at all.
    COutputSet outputs(strOutputDirectory);
    const std::string strModelPath = (fs::path(strOutputDirectory) / kDetectabilityModelFileName).string();
    // The description, the relevance and the calibration are all set by now; a later change to the
    // model would not reach the file.
    outcome.m_model.Save(strModelPath);
    const std::string strMetricsPath = (fs::path(strOutputDirectory) / kDetectabilityMetricsFileName).string();
    WriteText(strMetricsPath, metrics.dump(2) + "\n");

    // One flag for each digested peptide, in the row order of pooled. The score table is written
    // from such parallel columns, so position i must mean the same peptide in all of them.
    const std::vector<unsigned char> vInTrainingSet = DigestedRowsInFinalTraining(pooled, options, outcome);
    const std::string strScoresPath = (fs::path(strOutputDirectory) / kDetectabilityScoresFileName).string();
    std::ostringstream ossScores;
    WriteScoreTable(ossScores, pooled.m_vTestProteins, pooled.m_vTestPeptides, pooled.m_vTestLabels, vInTrainingSet,
                    validation.m_vModelScores, pooled.m_vTestRuns);
    // The table is built in memory first and written in one call, so that a failed write is
    // reported with its reason like that of the figures.
    WriteText(strScoresPath, ossScores.str());
    std::cout << "Saved the model into " << strModelPath << "\n"
              << "Saved the figures into " << strMetricsPath << "\n"
              << "Saved the out-of-fold scores into " << strScoresPath << std::endl;
    // The model's views for the QC report join the scores to the run's test set, so they belong to
    // a single run's result directory.
    if (vRunDirectories.size() == 1 && fs::equivalent(vRunDirectories.front(), strOutputDirectory)) {
        // The model is the product: views that run out of memory are only missing from the report.
        try {
            // Only running out of memory is tolerated here. Any other exception leaves Run before
            // the commit, and the model does not appear either.
            WriteDetectabilityModelQcFiles(strOutputDirectory, reporter);
        } catch (const std::bad_alloc&) {
            std::cerr << "Warning:\tOut of memory while writing the QC views: the QC report goes without them.\n";
        }
    }
    // Must stay the last step that can matter to the files: each throw above skips it, and the set
    // is then not published.
    outputs.Commit();
    return 0;
}

} // namespace

namespace {

// Maps the two expected failures to a message and an exit status of their own. Other exceptions,
// such as a filesystem error, pass through to RunToolMain.
int ToolMain(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const CDetectabilityError& e) {
        // No value is returned after the handlers, so both rely on FatalConsoleOnly not coming
        // back.
        FatalConsoleOnly(std::string("Error:\t") + e.what() + "\n", EExitStatus::InputError);
    } catch (const std::bad_alloc&) {
        FatalConsoleOnly("Error:\tOut of memory.\n", EExitStatus::Stopped);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return RunToolMain("TrainDetectabilityModel", argc, argv, ToolMain);
}
