// TrainRetentionModel: learns a retention time model from the retention times of the user's own runs
// (retentionTimes.txt of one or more identification folders): the runs aligned to a reference run,
// each peptide form's median time, learnt retention coefficients calibrated to the gradient, then
// gradient-boosted trees on the form's features. It measures the model
// by a protein-grouped cross-validation beside a hydrophobicity baseline and writes the model
// (RetentionModel.json), its figures (RetentionModelMetrics.json) and the held-out prediction of every
// peptide (RetentionPredictions.txt).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/InstalledData.h"
#include "common/Error.h"
#include "common/FolderLock.h"
#include "common/OutputFile.h"
#include "common/OutputSet.h"
#include "common/Report.h"
#include "common/RunReporter.h"
#include "common/Text.h"
#include "common/ToolMain.h"
#include "detectability/model/ProteinScoring.h"
#include "features/FeatureCalculator.h"
#include "input/TableText.h"
#include "results/RetentionModelFiles.h"
#include "results/RetentionTimes.h"
#include "retention/RetentionTraining.h"
#include "tools/OptionChecks.h"
#include "input/Protein.h"

namespace fs = std::filesystem;

namespace {

// retentionTimes.txt of a folder, or the table itself.
std::string RetentionTablePath(const std::string& strInput)
{
    // The test is on what the path is, not on its name: the folder runs/a becomes
    // runs/a/retentionTimes.txt, and whatever is not a directory goes through unchanged. A path
    // that does not exist is therefore not refused here but by ReadObservations, when it cannot
    // open it.
    return fs::is_directory(strInput) ? (fs::path(strInput) / kRetentionTimesFileName).string() : strInput;
}

// Throws CError when the table cannot be opened, so one unreadable input ends the whole run
// instead of being left out of the model.
std::vector<CRetentionObservation> ReadObservations(const std::string& strPath)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CError::ToolInput(CannotOpenText(strPath) + " (an identification folder written by ImportIdentification "
                                                          "holds it when its engine gives retention times)");
    }
    return ReadRetentionTimes(ifs, strPath);
}

// Turns the false that SaveResultFile returns, with its reason, into a CError. Run relies on this:
// a failed save leaves it before outputs.Commit() is reached.
void WriteText(const std::string& strPath, const std::string& strText)
{
    std::string strReason;
    if (!SaveResultFile(strPath, strText, strReason)) {
        throw CError::ToolInput(strReason);
    }
}

// What one call of the tool asks for, parsed once from its command line: the trainer's own options
// (CRetentionTrainOptions) and, beside them, the inputs, the output and what the features need.
class CRetentionToolSettings {
public:
    // Each entry may be a folder or a table. Both give retention times, but only a folder can also
    // give proteins through its peptides.txt.
    std::vector<std::string> m_vInputs;
    std::string m_strOutput = ".";
    // Empty: each folder's peptides.txt gives the peptides' proteins.
    std::string m_strFastaPath;
    // Used only together with --fasta. The default takes what follows ">" up to the first blank:
    // the header ">P1 some text" gives "P1".
    std::string m_strRule = ">(\\S+)";
    // "all" makes Run build the feature calculator; "sequence" leaves it out, and then no
    // aaindex.ini is looked for.
    std::string m_strFeatures = "all";
    // The thread count and the seed inside m_boost are not bound to options of their own;
    // CompleteRetentionSettings fills them in.
    CRetentionTrainOptions m_trainOptions;
    int m_iThreads = 2;
};

// The options are bound to the members of settings by reference, so settings must outlive the
// parsing. The defaults shown in the help are read from the members at this moment, so a default
// is changed in the class and not here.
void AddRetentionOptions(CLI::App& app, CRetentionToolSettings& settings)
{
    app.add_option("IDENT_DIR", settings.m_vInputs,
                   "identification folders holding retentionTimes.txt (or the tables themselves); all their runs "
                   "make one model")
        ->required();
    app.add_option("-o,--output", settings.m_strOutput, "directory for the model, its figures and the held-out predictions")
        ->type_name("DIR")
        ->capture_default_str();
    app.add_option("--fasta", settings.m_strFastaPath,
                   "protein sequences (FASTA) that give each peptide its proteins for the folds (default: the "
                   "\"Proteins\" column of each folder's peptides.txt)")
        ->type_name("FILE");
    app.add_option("--rule", settings.m_strRule, "regular expression whose group 1 is the protein identifier of a header")
        ->type_name("REGEX")
        ->capture_default_str();
    // The check lets only the two words through, which is why Run can compare with "all" and take
    // everything else as "sequence".
    app.add_option("--features", settings.m_strFeatures,
                   "all: sequence, end and the feature calculator's features (needs aaindex.ini); sequence: without "
                   "the calculator's")
        ->type_name("SET")
        ->check(CLI::IsMember({"all", "sequence"}))
        ->capture_default_str();
    // No default is captured for the help, unlike for its neighbours: without the option the
    // length comes from the observed times, so the description says so in words.
    app.add_option("--gradient-length", settings.m_trainOptions.m_dGradientMinutes,
                   "the gradient's length in minutes, what shares are taken of (default: the span of the observed times)")
        ->type_name("MINUTES")
        ->check(optionchecks::Positive("give the gradient's length in minutes, above 0"));
    app.add_option("--min-shared", settings.m_trainOptions.m_iMinShared,
                   "a run that shares fewer peptides with the reference run is not aligned and left out")
        ->type_name("N")
        ->check(optionchecks::WholeAtLeast(1, "give 1 or more peptides"))
        ->capture_default_str();
    app.add_option("-k,--folds", settings.m_trainOptions.m_iFolds, "folds of the protein-grouped cross-validation")
        ->type_name("N")
        ->check(optionchecks::WholeBetween(2, 100, "give 2 to 100 folds"))
        ->capture_default_str();
    // The upper end is 2^32 - 1, the largest unsigned 32-bit number. The same value later becomes
    // the tree learner's seed.
    app.add_option("--seed", settings.m_trainOptions.m_iSeed, "seed of the folds and of the tree learner")
        ->type_name("N")
        ->check(optionchecks::WholeBetween(0, 4294967295LL, "give a seed from 0 to 4294967295"))
        ->capture_default_str();
    app.add_option("--depth", settings.m_trainOptions.m_boost.m_iMaxDepth, "tree depth")
        ->type_name("N")
        ->check(optionchecks::WholeBetween(1, 20, "give a depth of 1 to 20"))
        ->capture_default_str();
    app.add_option("--learning-rate", settings.m_trainOptions.m_boost.m_dLearningRate, "learning rate of the trees")
        ->type_name("RATE")
        ->check(optionchecks::Between(1e-4, 1.0, "give a rate from 0.0001 to 1"))
        ->capture_default_str();
    app.add_option("--rounds", settings.m_trainOptions.m_boost.m_iRounds, "boosting rounds")
        ->type_name("N")
        ->check(optionchecks::WholeBetween(1, 100000, "give 1 to 100000 rounds"))
        ->capture_default_str();
    // The lower limit is 0 and not 1, because 0 has a meaning of its own here: no limit on the
    // rows.
    app.add_option("--max-tree-rows", settings.m_trainOptions.m_boost.m_iMaxTreeRows,
                   "the trees of each fit learn from at most this many peptides, drawn by the seed (0: all; the "
                   "linear term learns from all)")
        ->type_name("N")
        ->check(optionchecks::WholeAtLeast(0, "give 0 or more peptides (0: all)"))
        ->capture_default_str();
    app.add_option("--threads", settings.m_iThreads, "threads of the tree learner")
        ->type_name("N")
        ->check(optionchecks::WholeBetween(1, 256, "give 1 to 256 threads"))
        ->capture_default_str();
}

// After parsing: the tree learner runs on the threads asked for and draws by the folds' seed.
void CompleteRetentionSettings(CRetentionToolSettings& settings)
{
    // Must run after the parsing; earlier it would copy the defaults. With --seed 7 --threads 4,
    // m_boost ends up with seed 7 and 4 threads.
    settings.m_trainOptions.m_boost.m_iThreads = settings.m_iThreads;
    settings.m_trainOptions.m_boost.m_iSeed = settings.m_trainOptions.m_iSeed;
}

// Works in a fixed order: parse, claim and check the output folder, read times and proteins,
// train, then write. Input and output problems leave as CError exceptions; the return value
// carries the parser's status or 0 after a complete run.
int Run(int argc, char** argv)
{
    CLI::App app{"Learns a retention time model from the retention times of your own runs (retentionTimes.txt of\n"
                 "identification folders), measured by cross-validation with whole protein groups held out."};
    CRetentionToolSettings settings;
    AddRetentionOptions(app, settings);
    // --help on standard output, option errors on standard error.
    if (int iStatus = 0; !optionchecks::ParseToolOptions(app, argc, argv, ToolStandardOutput(), iStatus)) {
        // Reached for --help as well as for wrong options, before any folder is created or locked.
        return iStatus;
    }
    CompleteRetentionSettings(settings);
    const std::vector<std::string>& vInputs = settings.m_vInputs;
    const std::string& strOutput = settings.m_strOutput;
    const CRetentionTrainOptions& options = settings.m_trainOptions;

    // The output places are checked before the training, not after it.
    std::error_code ec;
    // Neither the return value nor ec is looked at: create_directories also returns false for a
    // folder that is already there. Whether a directory stands at the path afterwards is what
    // decides.
    fs::create_directories(strOutput, ec);
    if (!fs::is_directory(strOutput)) {
        throw CError::ToolInput("Cannot create the output directory " + strOutput);
    }
    // The output directory is this training's alone from here on.
    LockToolOutputFolder(strOutput);
    // These are the same three names that are saved at the end. A further output file needs its
    // name here too, or a refusal for it would come only after the training.
    for (const char* pName : {kRetentionModelFileName, kRetentionMetricsFileName, kRetentionPredictionsFileName}) {
        const std::string strRefusal = SpecialFileReason((fs::path(strOutput) / pName).string());
        if (!strRefusal.empty()) {
            throw CError::ToolInput(strRefusal);
        }
    }

    CConsoleLogReporter reporter;
    std::vector<CRetentionObservation> vObservations;
    for (const std::string& strInput : vInputs) {
        std::vector<CRetentionObservation> vRead = ReadObservations(RetentionTablePath(strInput));
        WriteDiagnostic("Read " + std::to_string(vRead.size()) + " retention times from " + RetentionTablePath(strInput) +
                        "\n");
        // The rows of all inputs go into one list in command line order. They are moved, not
        // copied, so vRead must not be read after this.
        vObservations.insert(vObservations.end(), std::make_move_iterator(vRead.begin()),
                             std::make_move_iterator(vRead.end()));
    }

    // Maps a peptide sequence to its protein accessions. With --fasta the map comes from the
    // sequences alone, and no peptides.txt is read.
    CPeptideProteins proteins;
    if (!settings.m_strFastaPath.empty()) {
        std::vector<std::string> vSequences;
        for (const CRetentionObservation& observation : vObservations) {
            vSequences.push_back(observation.m_strSequence);
        }
        // std::unique removes only equal neighbours, so the sort has to come first: AAK, CCR, AAK
        // becomes AAK, AAK, CCR and then AAK, CCR. A peptide seen in several runs is thus looked
        // up once.
        std::sort(vSequences.begin(), vSequences.end());
        vSequences.erase(std::unique(vSequences.begin(), vSequences.end()), vSequences.end());
        proteins = CPeptideProteins::FromFasta(vSequences,
                                               ReadFastaProteins(settings.m_strFastaPath, settings.m_strRule, reporter));
    } else {
        for (const std::string& strInput : vInputs) {
            const std::string strTable = (fs::path(strInput) / "peptides.txt").string();
            std::string strText;
            std::string strShown;
            std::string strError;
            // An input that is a table, or a folder without peptides.txt, is passed over without
            // an error, and its peptides can still get proteins from another folder. A
            // peptides.txt that exists but cannot be read does end the run.
            if (!fs::is_directory(strInput) || !fs::exists(strTable)) {
                continue;
            }
            if (!ReadTableText(strTable, strText, strShown, strError)) {
                throw CError::ToolInput(strError);
            }
            CPeptideProteins tableProteins = CPeptideProteins::FromPeptideTable(strText, strShown);
            for (auto& [strSequence, vAccessions] : tableProteins.m_mapProteins) {
                // The lookup creates an empty list for a new sequence, and later folders append to
                // it: P1 from one folder and P2 from the next give P1, P2. Accessions named by
                // several folders stand in the list repeatedly.
                std::vector<std::string>& vKnown = proteins.m_mapProteins[strSequence];
                vKnown.insert(vKnown.end(), vAccessions.begin(), vAccessions.end());
            }
        }
    }
    // Only a warning, as training works without proteins. It looks at the map as a whole, so a
    // single entry is enough to keep it silent.
    if (proteins.m_mapProteins.empty()) {
        WriteDiagnostic("Warning:\tNo protein is known for the peptides (give --fasta, or folders with peptides.txt): "
                        "each peptide is a fold group of its own, and peptides of one protein may stand on both "
                        "sides of a fold, which flatters the figures.\n");
    }

    // Stays null for "sequence", and the training is handed that null pointer. Ownership remains
    // here, so the calculator lives until Run ends.
    std::unique_ptr<CFeatureCalculator> pCalculator;
    if (settings.m_strFeatures == "all") {
        const std::string strAAIndexPath = FindAAIndexFile("");
        if (strAAIndexPath.empty()) {
            throw CError::ToolInput(DataNotFoundText(kAAIndexFileName) +
                                    ": set ORVAN_DATA to the data folder, or give --features sequence.");
        }
        pCalculator = std::make_unique<CFeatureCalculator>(strAAIndexPath, reporter);
    }

    // All the learning and the cross-validation happen in this call; what follows only reports and
    // saves its result.
    const CRetentionTraining training = TrainRetentionModel(vObservations, proteins, pCalculator.get(), options);
    for (const CLeftOutRun& run : training.m_model.m_vLeftOutRuns) {
        WriteDiagnostic("Warning:\tRun " + run.m_strRun + " shares " + std::to_string(run.m_iSharedNum) +
                        " peptides with the reference run " + training.m_model.m_strReferenceRun + " (fewer than " +
                        std::to_string(options.m_iMinShared) + "): it cannot be aligned and is left out of the model.\n");
    }
    WriteDiagnostic("Reference run " + training.m_model.m_strReferenceRun +
                    "; runs learnt from: " + std::to_string(training.m_model.m_vRuns.size()) +
                    "; peptides: " + std::to_string(training.m_vPredictions.size()) + "\n");
    // The figures are shown before anything is saved, so they are not lost to the user when a save
    // fails.
    WriteDiagnostic(RetentionFiguresText(training.m_metrics));

    // The model, its figures and its predictions appear together, or not at all.
    COutputSet outputs(strOutput);
    // All three saves must stand between the creation of outputs and Commit, since that is what
    // makes them one set.
    const std::string strModelPath = (fs::path(strOutput) / kRetentionModelFileName).string();
    WriteText(strModelPath, training.m_model.ToJson());
    const std::string strMetricsPath = (fs::path(strOutput) / kRetentionMetricsFileName).string();
    WriteText(strMetricsPath, RetentionMetricsJson(training.m_metrics));
    // WriteRetentionPredictions writes to a stream while WriteText takes a finished text, so the
    // table is built in memory first.
    std::ostringstream ossPredictions;
    WriteRetentionPredictions(ossPredictions, training.m_vPredictions);
    const std::string strPredictionsPath = (fs::path(strOutput) / kRetentionPredictionsFileName).string();
    WriteText(strPredictionsPath, ossPredictions.str());
    // Comes after the last save, and the message naming the files comes after it, so the user is
    // told of them only once the set is committed.
    outputs.Commit();
    WriteDiagnostic("Saved the model into " + strModelPath + ", its figures into " + strMetricsPath +
                    " and the held-out predictions into " + strPredictionsPath + "\n");
    return 0;
}

} // namespace

// Run has no try block of its own, so what it throws reaches RunQuietToolMain.
int main(int argc, char** argv)
{
    return RunQuietToolMain("TrainRetentionModel", argc, argv, Run);
}
