// TrainCleavageModel: trains the cleavage model on the training set that a first run of
// ConstructOrvanSeparateTrainSet writes (CCleavagePredictorTrainXY.txt) and saves it as
// CleavageModel.mat, the file a second run needs to go on to the detectability sets.
//
// Several training files are pooled into one model; peptide tables of the search engine give more
// sites without a run (--from-peptides). Cross-validation keeps identical sites in one fold, and
// --leave-one-run-out shows how a model transfers to a run or table it has not seen.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cleavage/TableSites.h"
#include "cleavage/predictor/AllObservedSites.h"
#include "results/CleavageModelFile.h"
#include "cleavage/predictor/CleavageTrainSet.h"
#include "cleavage/predictor/CleavageTrainer.h"
#include "cleavage/predictor/ProteinExclusion.h"
#include "cleavage/predictor/TableTrainSet.h"
#include "results/CleavageTrainerFiles.h"
#include "cleavage/predictor/TrainerSettings.h"
#include "common/FolderLock.h"
#include "common/OutputSet.h"
#include "common/Error.h"
#include "common/Text.h"
#include "common/ToolMain.h"
#include "common/ToolOptions.h"
#include "input/TableText.h"
#include "report/QcReport.h"

namespace fs = std::filesystem;

namespace {

// Both files go into the model's directory under these fixed names, so two trainings that save
// into one directory share the same two paths.
constexpr const char* kTableTrainFileName = "TableCleavageTrainXY.txt";
constexpr const char* kTableSiteFileName = "TableCleavageSites.txt";

// For failures of the input or of the work itself: status 1, where OptionFail gives 2. It returns
// the status so that a caller can print and leave in one statement.
int Fail(const std::string& strMessage)
{
    std::cerr << "Error:\t" << strMessage << "\n";
    return 1;
}

// An option value that does not read: said as a person would say it, status 2 as for every option error.
int OptionFail(const std::string& strMessage)
{
    std::cerr << "Error:\t" << strMessage << "\nRun TrainCleavageModel --help for the options.\n";
    return 2;
}

// NaN stands for a value that could not be computed and is shown as "n/a". Otherwise the number is
// rounded: 0.98766 with 4 decimals gives "0.9877".
std::string FixedText(double d, int iDecimals)
{
    if (std::isnan(d)) {
        return "n/a";
    }
    char acBuffer[64];
    std::snprintf(acBuffer, sizeof acBuffer, "%.*f", iDecimals, d);
    return acBuffer;
}

// Joins names as in a sentence: "a", "a and b", "a, b and c". An empty list gives an empty text.
std::string Joined(const std::vector<std::string>& vNames)
{
    std::string str;
    for (size_t i = 0; i < vNames.size(); ++i) {
        str += i == 0 ? "" : (i + 1 == vNames.size() ? " and " : ", ");
        str += vNames[i];
    }
    return str;
}

// The model file goes beside the first training file unless --output names a file or a directory;
// with peptide tables only, into the working directory.
std::string ModelPath(const std::vector<std::string>& vTrainPaths, const std::string& strOutput)
{
    if (strOutput.empty()) {
        // Only the first training file decides the directory, however many are pooled:
        // "run1/CCleavagePredictorTrainXY.txt" leads to "run1/CleavageModel.mat". A bare file name
        // has no parent, so the model goes into the working directory.
        const fs::path dir = vTrainPaths.empty() ? fs::path() : fs::path(vTrainPaths.front()).parent_path();
        return (dir / kCleavageModelFileName).string();
    }
    std::error_code ec;
    // With the error code this does not throw: a path that does not exist is simply no directory
    // and is taken as the name of the file to write.
    if (fs::is_directory(strOutput, ec)) {
        return (fs::path(strOutput) / kCleavageModelFileName).string();
    }
    return strOutput;
}

// Keeps the companion files with the model wherever --output put it. For a model path without a
// directory the result is the bare name, in the working directory.
std::string Beside(const std::string& strModelPath, const std::string& strName)
{
    return (fs::path(strModelPath).parent_path() / strName).string();
}

void AddOptions(CLI::App& app, CCleavageTrainerSettings& options, CCleavageTrainerText& text)
{
    const char* apThresholdHelp[6] = {"a clear cleavage site: peptides end at it in at least this many spectra",
                                      "...peptides start right after it in at least this many spectra",
                                      "...and at most this many spectra show a peptide running across it",
                                      "a clear missed site: at least this many spectra show peptides running across it",
                                      "...at most this many show a peptide ending at it",
                                      "...and at most this many one starting right after it"};
    app.add_option("TRAINING_FILE", options.m_vTrainPaths,
                   "CCleavagePredictorTrainXY.txt of first runs (or files in its layout); several are pooled")
        ->type_name("FILE");
    app.add_option("--from-peptides", options.m_vTablePaths,
                   "peptide tables of the search engine (peptides.txt, or a zip holding one): their clear sites, "
                   "read from the columns \"N-term cleavage window\" and \"C-term cleavage window\", join the "
                   "training")
        ->expected(1, -1)
        ->type_name("TABLE");
    app.add_option("-c,--cost", text.m_strCost,
                   "regularisation C of the logistic regression (a positive number), or a list such as "
                   "0.1,0.3,1,3: the C of the best cross-validated ROC AUC is used")
        ->type_name("C")
        ->capture_default_str();
    app.add_option("-k,--folds", text.m_strFolds, "folds of the cross-validation (2 to 1000)")
        ->type_name("K")
        ->capture_default_str();
    app.add_option("--seed", text.m_strSeed, "seed of the fold split (0 to 4294967295)")
        ->type_name("S")
        ->capture_default_str();
    app.add_option("-o,--output", options.m_strOutput, "model file to write, or a directory to write CleavageModel.mat into")
        ->type_name("FILE_OR_DIR");
    app.add_flag("--leave-one-run-out,--leave-one-table-out", options.m_bLeaveOneOut,
                 "per training file or table, the ROC AUC of a model trained on the others without the held-out "
                 "sites");
    app.add_option("--evaluate", options.m_strEvaluate,
                   "score the sites with this model file and report its ROC AUC; nothing is trained or written")
        ->type_name("MODEL");
    app.add_flag("--sites-only", options.m_bSitesOnly, "with --from-peptides: write the table sites, train nothing");
    for (int i = 0; i < kSiteThresholdNum; ++i) {
        app.add_option(SiteThresholdKeys()[i].m_pOption, text.m_aThresholds[i], apThresholdHelp[i])
            ->type_name("N")
            ->capture_default_str()
            ->group("Site thresholds (--from-peptides)");
    }
    app.add_option("--drop-contaminants", text.m_strContaminantFlag,
                   "true: drop accessions with the contaminant prefix, and rows left without one")
        ->type_name("true|false")
        ->capture_default_str()
        ->group("Site thresholds (--from-peptides)");
    app.add_option("--contaminant-prefix", options.m_filter.m_strPrefixOfContaminantProtein, "the contaminant prefix")
        ->type_name("PREFIX")
        ->capture_default_str()
        ->group("Site thresholds (--from-peptides)");
    app.add_option("--exclude-proteins", options.m_strExcludePath,
                   "leave out the sites of these proteins: identifiers one a line, or a FASTA file such as a run's "
                   "IdentifiedProteins.fasta; each training file's run site lists (nmcsites.txt, mcsites.txt) "
                   "beside it give its sites' proteins")
        ->type_name("FILE");
    app.add_option("--rule", text.m_strIdentifierRule,
                   "with a FASTA file for --exclude-proteins: the run's IdentifierParsingRule")
        ->type_name("REGEX")
        ->capture_default_str();
}

// Reads the options; returns -1 when they are fine, else the exit status.
int ParseOptions(int argc, char** argv, CCleavageTrainerSettings& options)
{
    CLI::App app{"Trains the trypsin cleavage model (L2-regularised logistic regression over the eight\n"
                 "residues around each K/R site) on CCleavagePredictorTrainXY.txt and writes\n"
                 "CleavageModel.mat, by default into the directory of the training file. Several\n"
                 "training files are pooled; peptide tables of the search engine add their sites."};
    CCleavageTrainerText text;
    AddOptions(app, options, text);
    if (int iStatus = 0; !ParseToolCommandLine(app, argc, argv, std::cout, iStatus)) {
        return iStatus;
    }
    const std::string strProblem = ReadTrainerSettings(text, options);
    if (!strProblem.empty()) {
        return OptionFail(strProblem);
    }
    if (!options.m_strExcludePath.empty()) {
        try {
            options.m_exclusion = ReadProteinExclusion(options.m_strExcludePath, options.m_rule);
        } catch (const CError& error) {
            return Fail(std::string("--exclude-proteins: ") + error.what());
        }
    }
    return -1;
}

// Reads the training files and the tables into one pooled set, in the order given (files, then tables).
// A training file or a table that cannot be used throws; the frame reports its reason.
bool LoadSources(const CCleavageTrainerSettings& options, CCleavageTrainSet& pooled, std::vector<CTableTrainSet>& vTables,
                 std::vector<std::string>& vNames, std::string& strError)
{
    for (const std::string& strPath : options.m_vTrainPaths) {
        std::ifstream ifs;
        if (!OpenInputFile(ifs, strPath)) {
            strError = CannotOpenText(strPath) + InputFileProblem(strPath);
            return false;
        }
        CCleavageTrainSet set = ReadCleavageTrainSet(ifs, strPath);
        if (!options.m_strExcludePath.empty()) {
            // The site lists are read for the exclusion alone: their faults are told as the option's.
            try {
                std::cerr << ExcludeProteinSites(strPath, options.m_exclusion, set) << "\n";
            } catch (const CError& error) {
                strError = std::string("--exclude-proteins: ") + error.what();
                return false;
            }
        }
        AppendCleavageTrainSet(pooled, set, strPath);
        vNames.push_back(strPath);
    }
    for (const std::string& strPath : options.m_vTablePaths) {
        std::string strText;
        std::string strName;
        if (!ReadTableText(strPath, strText, strName, strError)) {
            return false;
        }
        CTableTrainSet tableSet = BuildTableTrainSet(strText, strName, options.m_filter, options.m_thresholds);
        std::cerr << TableSummary(tableSet);
        AppendCleavageTrainSet(pooled, tableSet.m_trainSet, strName);
        vNames.push_back(strName);
        vTables.push_back(std::move(tableSet));
    }
    if (pooled.m_iPositiveNum == 0 || pooled.m_iNegativeNum == 0) {
        strError = "the sites hold no " + std::string(pooled.m_iPositiveNum == 0 ? "cleavage site" : "likely missed site") +
                   "; a model needs sites of both classes";
        return false;
    }
    return true;
}

// Gathers the sites of all tables into two texts, so that two files are written however many
// tables were given. The site list gets its header once, before the first table; the training
// lines have none.
void SaveTableSites(const std::vector<CTableTrainSet>& vTables, const std::string& strModelPath)
{
    std::string strTrain;
    std::string strList = kTableSiteListHeader;
    for (const CTableTrainSet& tableSet : vTables) {
        AppendTableTrainLines(strTrain, tableSet);
        AppendTableSiteList(strList, tableSet);
    }
    const std::string strTrainPath = Beside(strModelPath, kTableTrainFileName);
    const std::string strListPath = Beside(strModelPath, kTableSiteFileName);
    SaveTextFile(strTrainPath, strTrain);
    SaveTextFile(strListPath, strList);
    std::cerr << "Saved the table sites into " << strTrainPath << " and " << strListPath << "\n";
}

// Uses the one cost chosen on the whole pooled set and does not choose it anew for each held-out
// source. The lines are tab-separated, on standard error, and leave the results on standard output
// alone.
void ReportLeaveOneOut(const CCleavageTrainSet& pooled, double dCost)
{
    std::cerr << "Leave one out: each file scored by a model trained on the others, without any site the held-out "
                 "file holds\nfile\tcleavage sites\tlikely missed sites\ttraining sites\tROC AUC\n";
    for (const CSourceTransfer& t : LeaveOneSourceOut(pooled, dCost)) {
        // A source whose AUC could not be computed shows "n/a"; its note, when there is one,
        // follows in brackets.
        std::cerr << pooled.m_vSourceNames[t.m_iSource] << "\t" << t.m_iPositiveNum << "\t" << t.m_iNegativeNum << "\t"
                  << t.m_iTrainSiteNum << "\t" << FixedText(t.m_dAUC, 4)
                  << (t.m_strNote.empty() ? "" : " (" + t.m_strNote + ")") << "\n";
    }
}

// The figure a prediction on a new table gets: every K/R site the table observed, beside its clear
// sites (on standard error).
std::string AllSitesLine(const std::string& strWhat, const std::string& strTable, const CCleavageTrainSet& sites,
                         double dAUC)
{
    return "ROC AUC of " + strWhat + " on every observed K/R site of " + strTable + " (" +
           std::to_string(sites.m_iPositiveNum) + " cut in at least one spectrum, " + std::to_string(sites.m_iNegativeNum) +
           " only missed): " + FixedText(dAUC, 4) + "\n";
}

void ReportAllSitesLeaveOneOut(const CCleavageTrainSet& pooled, const std::vector<CTableTrainSet>& vTables,
                               std::size_t iFirstTableSource, double dCost)
{
    std::vector<CCleavageTrainSet> vAllSites;
    std::vector<std::size_t> vSources;
    for (std::size_t t = 0; t < vTables.size(); ++t) {
        vAllSites.push_back(AllObservedSites(vTables[t].m_counts));
        vSources.push_back(iFirstTableSource + t);
    }
    std::cerr << "Leave one out on every observed K/R site of each table (cut in at least one spectrum against only "
                 "missed), the model trained on the other sources' clear sites without any site of the same nine "
                 "residues\ntable\tcut sites\tonly missed sites\ttraining sites\tROC AUC\n";
    for (const CSourceTransfer& t : LeaveOneTableOutAllSites(pooled, vAllSites, vSources, dCost)) {
        std::cerr << pooled.m_vSourceNames[t.m_iSource] << "\t" << t.m_iPositiveNum << "\t" << t.m_iNegativeNum << "\t"
                  << t.m_iTrainSiteNum << "\t" << FixedText(t.m_dAUC, 4)
                  << (t.m_strNote.empty() ? "" : " (" + t.m_strNote + ")") << "\n";
    }
}

int Evaluate(const CCleavageTrainerSettings& options, const CCleavageTrainSet& pooled,
             const std::vector<CTableTrainSet>& vTables)
{
    const CCleavageModel model = ReadCleavageModel(options.m_strEvaluate);
    for (size_t iSource = 0; iSource < pooled.SourceNum(); ++iSource) {
        const CCleavageTrainSet part = SourcePart(pooled, iSource);
        std::cout << "ROC AUC of " << options.m_strEvaluate << " on " << pooled.m_vSourceNames[iSource] << " ("
                  << part.m_iPositiveNum << " cleavage sites, " << part.m_iNegativeNum
                  << " likely missed sites): " << FixedText(ModelAUC(part, model.m_vWeights, model.m_dBias), 4) << "\n";
    }
    if (pooled.SourceNum() > 1) {
        std::cout << "ROC AUC of " << options.m_strEvaluate << " on all " << pooled.SiteNum()
                  << " sites: " << FixedText(ModelAUC(pooled, model.m_vWeights, model.m_dBias), 4) << "\n";
    }
    std::cout.flush();
    for (const CTableTrainSet& table : vTables) {
        const CCleavageTrainSet sites = AllObservedSites(table.m_counts);
        std::cerr << AllSitesLine(options.m_strEvaluate, table.m_strName, sites,
                                  AllSitesAUC(sites, model.m_vWeights, model.m_dBias));
    }
    return 0;
}

// The facts of the training set and of the cost's cross-validation, on standard output; the split
// of a pooled set by source and each cost tried, on standard error.
void ReportTraining(const CCleavageTrainerSettings& options, const CCleavageTrainSet& pooled,
                    const std::vector<std::string>& vNames, const CCostChoice& choice)
{
    // With one cost there is nothing to compare. A cost whose cross-validation failed is listed
    // with its reason instead of a score.
    if (choice.m_vTrials.size() > 1) {
        for (const CCostTrial& trial : choice.m_vTrials) {
            std::cerr << "Cross-validated ROC AUC with C = " << trial.m_dCost << ": "
                      << (trial.m_bDone ? FixedText(trial.m_dMeanAUC, 4) : "not computed (" + trial.m_strError + ")")
                      << "\n";
        }
    }
    std::cout << "Read " << pooled.SiteNum() << " training sites from " << Joined(vNames) << "\n"
              << "Cleavage sites (label 1): " << pooled.m_iPositiveNum << "\n"
              << "Likely missed sites (label 0): " << pooled.m_iNegativeNum << "\n"
              << "Cost C: " << choice.m_dCost << std::endl;
    // The source count stands in the loop condition, so a single source prints no split: its
    // numbers are those just given. The index into vNames is also the source number in pooled.
    for (size_t i = 0; pooled.SourceNum() > 1 && i < vNames.size(); ++i) {
        const CCleavageTrainSet part = SourcePart(pooled, i);
        std::cerr << vNames[i] << ": " << part.m_iPositiveNum << " cleavage sites, " << part.m_iNegativeNum
                  << " likely missed sites\n";
    }
    // Without a cross-validation there are no fold values to print, so the reason takes their
    // place. The training still goes on.
    if (!choice.m_bValidated) {
        std::cout << "Cross-validated ROC AUC: not computed (" << choice.m_strError << ")" << std::endl;
        return;
    }
    std::cout << "ROC AUC of the folds:";
    for (double dFoldAUC : choice.m_validation.m_vFoldAUC) {
        std::cout << " " << FixedText(dFoldAUC, 4);
    }
    // Folds and seed are part of the line because another split gives other fold values; with
    // both, the figure can be computed again on the same sites.
    std::cout << "\nCross-validated ROC AUC (" << options.m_iFolds << " folds, stratified, seed " << options.m_iSeed
              << "): " << FixedText(choice.m_validation.m_dMeanAUC, 4) << std::endl;
}

// Writes the cross-validation scores, then the model (so that the model, written last, says the
// training completed), then the model's QC views. Returns the exit status.
std::string ModelFolder(const std::string& strModelPath)
{
    const std::string strFolder = fs::path(strModelPath).parent_path().string();
    return strFolder.empty() ? "." : strFolder;
}

int SaveModel(const std::string& strModelPath, const CCleavageTrainSet& pooled, const CCostChoice& choice,
              const CCleavageModel& model)
{
    // The scores beside the model always belong to it: without a cross-validation an older file goes.
    const std::string strScoresPath = Beside(strModelPath, kCrossValidationFileName);
    std::error_code ec;
    if (!choice.m_bValidated) {
        if (NonRegularTargetReason(strScoresPath).empty() && !LeaveOutOfOutputSet(strScoresPath)) {
            fs::remove(strScoresPath, ec);
        }
    } else {
        try {
            SaveTextFile(strScoresPath, CrossValidationText(pooled, choice.m_validation));
        } catch (const CError& error) {
            return Fail(std::string("The cross-validation scores were not saved: ") + error.what());
        }
    }
    try {
        SaveCleavageModelFile(strModelPath, model);
    } catch (const CError& error) {
        // Scores without their model would describe a model that does not exist (in an output set,
        // the new scores never appear and the earlier ones stay with the earlier model).
        if (NonRegularTargetReason(strScoresPath).empty() && !LeaveOutOfOutputSet(strScoresPath)) {
            fs::remove(strScoresPath, ec);
        }
        return Fail(std::string("The cleavage model was not saved: ") + error.what());
    }
    std::cout << "Saved the cleavage model into " << strModelPath << std::endl;
    // The model's views for the QC report go beside the model and its cross-validation scores. The
    // model is the product: views that run out of memory are only missing from the report.
    try {
        CConsoleLogReporter reporter(CConsoleLogReporter::ELog::None);
        WriteCleavageModelQcFiles(fs::path(strModelPath).parent_path().string(), reporter);
    } catch (const std::bad_alloc&) {
        std::cerr << "Warning:\tOut of memory while writing the QC views: the QC report goes without them.\n";
    }
    return 0;
}

int ToolMain(int argc, char** argv)
{
    CCleavageTrainerSettings options;
    const int iStatus = ParseOptions(argc, argv, options);
    if (iStatus >= 0) {
        return iStatus;
    }
    const std::string strModelPath = ModelPath(options.m_vTrainPaths, options.m_strOutput);
    // Refused before any work, so that a long training does not end in nothing.
    if (options.m_strEvaluate.empty() && !NonRegularTargetReason(strModelPath).empty()) {
        return Fail(NonRegularTargetReason(strModelPath));
    }
    // The model's folder is this training's alone from here on (an evaluation writes nothing).
    if (options.m_strEvaluate.empty()) {
        LockToolOutputFolder(ModelFolder(strModelPath));
    }
    CCleavageTrainSet pooled;
    std::vector<CTableTrainSet> vTables;
    std::vector<std::string> vNames;
    std::string strError;
    if (!LoadSources(options, pooled, vTables, vNames, strError)) {
        return Fail(strError);
    }
    if (!options.m_strEvaluate.empty()) {
        return Evaluate(options, pooled, vTables);
    }
    // The model, its scores, the table sites and the views appear together, or not at all.
    COutputSet outputs(ModelFolder(strModelPath));
    if (!vTables.empty()) {
        SaveTableSites(vTables, strModelPath);
    }
    if (options.m_bSitesOnly) {
        outputs.Commit();
        return 0;
    }
    const CCostChoice choice = ChooseCleavageCost(pooled, options.m_vCosts, options.m_iFolds, options.m_iSeed);
    ReportTraining(options, pooled, vNames, choice);
    if (options.m_bLeaveOneOut) {
        ReportLeaveOneOut(pooled, choice.m_dCost);
        if (!vTables.empty()) {
            ReportAllSitesLeaveOneOut(pooled, vTables, options.m_vTrainPaths.size(), choice.m_dCost);
        }
    }
    const double dAUC = choice.m_bValidated ? choice.m_validation.m_dMeanAUC : std::nan("");
    const CCleavageModel model = TrainCleavageModel(pooled, choice.m_dCost, dAUC);
    const int iSaved = SaveModel(strModelPath, pooled, choice, model);
    if (iSaved == 0) {
        outputs.Commit();
    }
    return iSaved;
}

} // namespace

// Errors that ToolMain does not catch, such as an unreadable training set, are reported by the
// frame.
int main(int argc, char** argv)
{
    return RunToolMain("TrainCleavageModel", argc, argv, ToolMain);
}
