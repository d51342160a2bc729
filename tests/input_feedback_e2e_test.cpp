// Inputs a run or a tool cannot use, as a new user meets them: each refusal or warning reaches
// standard error with the file and line (or option) it concerns, while standard output and Log.txt
// keep the run's own texts. Each case runs the built program on the small hand-worked run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "results/CleavageModelFile.h"
#include "tests/EndToEnd.h"
#include "tests/FourProteinRun.h"
#include "tests/RunFixture.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The first word of a header as the identifier: "sp|P1|ONE" for the fixture's ">sp|P1|ONE".
const std::string kWordRule = "IdentifierParsingRule=\">(\\S+)\"\n";

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() >= strEnd.size() && strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

} // namespace

TEST(InputFeedbackEndToEnd, UnusableInputsAreExplainedOnStandardErrorBesideTheRunsOwnText)
{
    // The fixture's peptide table names five protein groups, P1 to P5; its FASTA headers read
    // ">sp|P1|ONE" and so on, and its rule is >sp\|(\w+)\|.
    const struct {
        const char* pName;
        std::function<std::vector<std::string>(CFixture&)> fnSetUp; // returns the arguments
        int iStatus;
        std::string strStdoutEnd; // the run's own console text, as before
        std::string strStderr;    // the explanation (and the error line) on standard error
    } aCases[] = {
        // ">(\S+)" cuts "sp|P1|ONE" out of the first header: none of the five groups finds its entry.
        // The header of line 1 holds the table's "P1", and of the common layouts, the first that
        // gives exactly "P1" is the accession between the first two bars. The run goes on with no
        // protein, and an empty class of sites blames the identifiers, not the thresholds.
        {"header rule mismatch",
         [](CFixture& f) { return std::vector<std::string>{f.Parameters(kWordRule, "IdentifierParsingRule")}; }, 255,
         "Have constructed the training set for cleavage model.\n",
         "Warning:\tOnly 0 of 5 identified protein groups found a sequence in db.fasta by IdentifierParsingRule "
         "\">(\\S+)\".\n"
         "\tThe peptide table's identifier \"P1\" stands in line 1 of db.fasta,\n"
         "\t  >sp|P1|ONE\n"
         "\tbut the rule cuts \"sp|P1|ONE\" out of it. IdentifierParsingRule=\">sp\\|([^|]+)\\|\" would give \"P1\": "
         "set it in parameters.txt.\n"
         "\tThe run goes on with the proteins found.\n"},
        {"header rule mismatch: the empty class names the cause",
         [](CFixture& f) { return std::vector<std::string>{f.Parameters(kWordRule, "IdentifierParsingRule")}; }, 255,
         "Have constructed the training set for cleavage model.\n",
         "spectra of peptides ending at it, MinRight = 1 of peptides starting after it and at most MaxMiss = 0 running "
         "across it. Only 0 of 5 identified protein groups found a sequence in the FASTA database: fix "
         "IdentifierParsingRule or ProteinSequenceFilePath (see the warnings above); the thresholds are not the "
         "cause. The trainer needs both classes.\n"},
        // The same run with the shipped cleavage model goes through to the detectability lists, whose
        // empty positive list blames the identifiers too, not SCThresholdDetecTrain.
        {"header rule mismatch: the empty detectability list names the cause",
         [](CFixture& f) {
             fs::copy_file(SourcePath("data/aaindex.ini"), f.m_dir.File("aaindex.ini"));
             fs::copy_file(SourcePath("data/CleavageModel-default.mat"), f.m_dir.File("out/CleavageModel.mat"));
             return std::vector<std::string>{f.Parameters(kWordRule, "IdentifierParsingRule")};
         },
         // The console ends with the phase's whole seconds, which depend on the machine.
         0, "",
         "the detectability training data has no positive example. Only 0 of 5 identified protein groups found a "
         "sequence in the FASTA database: fix IdentifierParsingRule or ProteinSequenceFilePath (see the warnings "
         "above); the thresholds are not the cause.\n"},
        {"MinLeft 0 reaches standard error",
         [](CFixture& f) { return std::vector<std::string>{f.Parameters("MinLeft=\"0\"\n", "MinLeft")}; }, 1,
         "Error:\tThe parameter MinLeft must be at least 1: a clear cleavage site is one that identified peptides end "
         "at and start after.\n",
         "Error:\tThe parameter MinLeft must be at least 1: a clear cleavage site is one that identified peptides end "
         "at and start after.\n"},
        {"empty FASTA",
         [](CFixture& f) {
             WriteFile(f.m_dir.File("db.fasta"), "");
             return std::vector<std::string>{f.Parameters()};
         },
         255, "Have constructed the training set for cleavage model.\n",
         "Warning:\tdb.fasta line 1: the file is empty. The protein database holds no entry, so no identified "
         "protein finds its sequence and every training set of this run comes out empty: check "
         "ProteinSequenceFilePath.\n"},
        // No entry, so no site of either class: the end of the run says the set cannot be trained on.
        {"empty FASTA: the end of the run",
         [](CFixture& f) {
             WriteFile(f.m_dir.File("db.fasta"), "");
             return std::vector<std::string>{f.Parameters()};
         },
         255, "Have constructed the training set for cleavage model.\n",
         "The cleavage training set holds 0 cleavage and 0 missed sites: the trainer needs both; see the warnings "
         "above.\nNext: the cleavage training set is ready."},
        // Line 3 is a bare ">": the run's own message names neither the file nor the line.
        {"empty header",
         [](CFixture& f) {
             WriteFile(f.m_dir.File("db.fasta"), ">sp|P1|ONE\nAAAAKCCCCR\n>\nWWWW\n>sp|P2|TWO\nDDDDK\n");
             return std::vector<std::string>{f.Parameters()};
         },
         1, "Error:\tCannot parse the fasta file by the regular expression.\n",
         "Error:\tdb.fasta line 3: the header line \">\" is empty: every entry needs a protein identifier after the "
         "\">\".\nError:\tCannot parse the fasta file by the regular expression.\n"},
        {"missing result directory",
         [](CFixture& f) {
             return std::vector<std::string>{f.Parameters("OrvanResultPath=\"noresult\"\n", "OrvanResultPath")};
         },
         252, "Please check the log file is opening.\n",
         "Error:\tThe result directory \"noresult\" does not exist: create it first (mkdir -p 'noresult'); it is "
         "OrvanResultPath in parameters.txt line 1, where the run writes Log.txt and every result.\n"
         "Error:\tCan not open or create log file:noresult/Log.txt\n"},
        // A peptide table of another search engine: none of the columns the run reads, in the order
        // the run looks them up (the design names experiments A and B).
        {"a table of another engine",
         [](CFixture& f) {
             WriteFile(f.m_dir.File("ident/peptides.txt"), "Peptide\tProtein Accession\tPSMs\nAAAAK\tP1\t3\n");
             return std::vector<std::string>{f.Parameters()};
         },
         1, "Cannot find the column \"Sequence\" in the peptides.txt\n",
         "Error:\tident/peptides.txt line 1: the header lacks the columns \"Sequence\", \"id\", \"Proteins\", "
         "\"Unique (Groups)\", \"Reverse\", \"Potential contaminant\" (or \"Contaminant\"), \"Intensity A\", "
         "\"Intensity B\", \"MS/MS IDs\" of the search engine's peptide table; its first columns are \"Peptide\", "
         "\"Protein Accession\", \"PSMs\". A table of another search engine does not fit: give the folder of the "
         "search engine's peptides.txt, or name the columns as it does.\n"
         "Error:\tCannot find the column \"Sequence\" in the peptides.txt\n"},
        {"--threads 0",
         [](CFixture& f) {
             return std::vector<std::string>{"--threads", "0", f.Parameters()};
         },
         1, "Usage: ConstructOrvanSeparateTrainSet [--threads N] PARAMETER_FILE\n",
         "Error:\t--threads 0: the thread count must be a whole number from 1 to 1024.\n"},
    };
    for (const auto& c : aCases) {
        CFixture fixture;
        const std::vector<std::string> vArgs = c.fnSetUp(fixture);
        const CRunResult result = RunOrvan(vArgs, fixture.m_dir.Str());
        EXPECT_EQ(result.m_iStatus, c.iStatus) << c.pName << "\n" << result.m_strStderr;
        EXPECT_TRUE(EndsWith(result.m_strStdout, c.strStdoutEnd)) << c.pName << "\n" << result.m_strStdout;
        EXPECT_TRUE(Contains(result.m_strStderr, c.strStderr)) << c.pName << "\n" << result.m_strStderr;
        // The explanation is standard error's alone: the console and the log keep the run's texts.
        const std::string strFirstLine = c.strStderr.substr(0, c.strStderr.find('\n') + 1);
        // (An error line of the console's own stands in both.)
        const bool bConsoleText = strFirstLine == c.strStdoutEnd;
        if (!bConsoleText) {
            EXPECT_FALSE(Contains(result.m_strStdout, strFirstLine)) << c.pName;
        }
        const std::string strLog = fixture.m_dir.File("out/Log.txt");
        if (fs::exists(strLog) && !bConsoleText) {
            EXPECT_FALSE(Contains(ReadFile(strLog), strFirstLine)) << c.pName;
        }
    }
}

TEST(InputFeedbackEndToEnd, TheStandardOutputOfARunWithAnExplainedInputIsTheRunsOwn)
{
    // The same run, once with a FASTA the rule fits and once without: the rule check adds lines to
    // standard error only, so the console of the mismatched run holds none of them, and a run whose
    // rule fits gets no advice at all.
    CFixture fits;
    const CRunResult fitting = RunOrvan({fits.Parameters()}, fits.m_dir.Str());
    EXPECT_FALSE(Contains(fitting.m_strStderr, "identified protein groups found a sequence")) << fitting.m_strStderr;
    CFixture mismatched;
    const CRunResult result = RunOrvan({mismatched.Parameters(kWordRule, "IdentifierParsingRule")}, mismatched.m_dir.Str());
    EXPECT_FALSE(Contains(result.m_strStdout, "identified protein groups found a sequence"));
    EXPECT_FALSE(Contains(result.m_strStdout, "would give"));
    // The run's own report of the FASTA is there, as before: no entry matched one of the 5 groups.
    EXPECT_TRUE(Contains(result.m_strStdout, "Load 5 protein groups.\n"));
    EXPECT_TRUE(Contains(result.m_strStdout, "There are 0 proteins which have sequence in the fasta file.\n"));
    EXPECT_TRUE(Contains(result.m_strStdout, "Saved 5 identified proteins without protein sequences.\n"));
}

TEST(InputFeedbackEndToEnd, OnlyAModelOfAnotherRunIsReportedAsSuch)
{
    // The four-protein run's training set holds one cleavage site and one missed site. The shipped
    // default model records its own (thousands of) training sites, yet it is the documented model
    // for every run; a model that records 100 and 47 sites came from another run.
    const struct {
        const char* pName;
        std::function<void(const std::string&)> fnModel;
        bool bWarns;
    } aCases[] = {
        {"the shipped default",
         [](const std::string& strPath) { fs::copy_file(SourcePath("data/CleavageModel-default.mat"), strPath); }, false},
        {"another run's model",
         [](const std::string& strPath) {
             CCleavageModel model;
             model.m_dTrainPositives = 100;
             model.m_dTrainNegatives = 47;
             ASSERT_NO_THROW(WriteCleavageModel(strPath, model));
         },
         true},
    };
    for (const auto& c : aCases) {
        CTempDir dir;
        WriteFourProteinRun(dir, "2", "0");
        fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
        c.fnModel(dir.File("out/CleavageModel.mat"));
        const CRunResult result = RunOrvan({"parameters.txt"}, dir.Str());
        ASSERT_EQ(result.m_iStatus, 0) << c.pName << "\n" << result.m_strStderr;
        EXPECT_EQ(Contains(result.m_strStderr, "the model comes from another training set"), c.bWarns) << c.pName << "\n"
                                                                                                       << result.m_strStderr;
        if (c.bWarns) {
            EXPECT_TRUE(Contains(result.m_strStderr, "Warning:\tThe cleavage model was trained on 100 cleavage and 47 "
                                                     "missed sites, but this run's training set holds 1 and 1"))
                << result.m_strStderr;
        }
    }
}

TEST(InputFeedbackEndToEnd, ToolOptionsAreCheckedAndHelpGoesToStandardOutput)
{
    CTempDir dir;
    const struct {
        const char* pName;
        std::string strProgram;
        std::vector<std::string> vArgs;
        int iStatus;
        std::string strStdout; // a part of standard output ("" when it must be empty)
        std::string strStderr; // a part of standard error ("" when it must be empty)
    } aCases[] = {
        {"--top -1",
         "PredictDetectability",
         {"--model", "m.json", "--fasta", "db.fasta", "--top", "-1"},
         2,
         "",
         "--top: -1 is below 0; give 0 or more peptides per protein (0: all)\n"},
        {"PredictDetectability --threads 0",
         "PredictDetectability",
         {"--model", "m.json", "--fasta", "db.fasta", "--threads", "0"},
         2,
         "",
         "--threads: 0 is below 1; give 1 to 256 threads\n"},
        {"TrainDetectabilityModel --threads 0",
         "TrainDetectabilityModel",
         {"out", "--threads", "0"},
         2,
         "",
         "--threads: 0 is below 1; give 1 to 256 threads\n"},
        {"TrainDetectabilityModel --max-training-rows -5",
         "TrainDetectabilityModel",
         {"out", "--max-training-rows", "-5"},
         2,
         "",
         "--max-training-rows: -5 is below 0; give 0 or more rows (0: all)\n"},
        {"TrainDetectabilityModel --cost -1",
         "TrainDetectabilityModel",
         {"out", "--cost", "-1"},
         2,
         "",
         "--cost: -1 is not a number above 0; the cost C must be a number above 0\n"},
        {"TrainCleavageModel --folds 1",
         "TrainCleavageModel",
         {"train.txt", "--folds", "1"},
         2,
         "",
         "Error:\t--folds 1: the number of folds must be a whole number from 2 to 1000\n"},
        {"ConstructOrvanSeparateTrainSet --help",
         "ConstructOrvanSeparateTrainSet",
         {"--help"},
         0,
         "Usage: ConstructOrvanSeparateTrainSet PARAMETER_FILE\n",
         ""},
        {"TrainCleavageModel --help", "TrainCleavageModel", {"--help"}, 0, "--from-peptides", ""},
        {"TrainDetectabilityModel --help", "TrainDetectabilityModel", {"--help"}, 0, "--max-training-rows", ""},
        {"PredictDetectability --help", "PredictDetectability", {"--help"}, 0, "--cleavage-model", ""},
        {"WriteQcReport --help", "WriteQcReport", {"--help"}, 0, "--part", ""},
        {"DesignAssayPanel --help", "DesignAssayPanel", {"--help"}, 0, "--distinguish-il", ""},
        {"DesignAssayPanel --top 0",
         "DesignAssayPanel",
         {"--model", "m.json", "--fasta", "db.fasta", "--top", "0"},
         2,
         "",
         "--top: 0 is below 1; give 1 or more peptides per protein\n"},
        {"ImportIdentification --help", "ImportIdentification", {"--help"}, 0, "--engine", ""},
        // --version and -h everywhere, the main program included; its single argument stays the
        // parameter file, and a slip of an option keeps the run's console text and status.
        {"ConstructOrvanSeparateTrainSet -h",
         "ConstructOrvanSeparateTrainSet",
         {"-h"},
         0,
         "Usage: ConstructOrvanSeparateTrainSet PARAMETER_FILE\n",
         ""},
        {"ConstructOrvanSeparateTrainSet --version",
         "ConstructOrvanSeparateTrainSet",
         {"--version"},
         0,
         std::string("ConstructOrvanSeparateTrainSet ") + ORVAN_VERSION,
         ""},
        {"ConstructOrvanSeparateTrainSet --thread 2",
         "ConstructOrvanSeparateTrainSet",
         {"--thread", "2", "p.txt"},
         2,
         "Error:\tCannot open parameter file: --thread\n",
         "Note:\t--thread is no option of this program, and no file: its options are --threads N before the parameter "
         "file, --help, --version and --list-parameters.\n"},
        {"TrainCleavageModel --version",
         "TrainCleavageModel",
         {"--version"},
         0,
         std::string("TrainCleavageModel ") + ORVAN_VERSION,
         ""},
        {"TrainDetectabilityModel -V",
         "TrainDetectabilityModel",
         {"-V"},
         0,
         std::string("TrainDetectabilityModel ") + ORVAN_VERSION,
         ""},
        {"PredictDetectability --version",
         "PredictDetectability",
         {"--version"},
         0,
         std::string("PredictDetectability ") + ORVAN_VERSION,
         ""},
        {"DesignAssayPanel --version",
         "DesignAssayPanel",
         {"--version"},
         0,
         std::string("DesignAssayPanel ") + ORVAN_VERSION,
         ""},
        {"ImportIdentification --version",
         "ImportIdentification",
         {"--version"},
         0,
         std::string("ImportIdentification ") + ORVAN_VERSION,
         ""},
        {"WriteQcReport --version", "WriteQcReport", {"--version"}, 0, std::string("WriteQcReport ") + ORVAN_VERSION, ""},
        // A misspelt option is named with the one meant, before the required options it hides.
        {"DesignAssayPanel --modle",
         "DesignAssayPanel",
         {"--modle", "m.json", "--fasta", "db.fasta"},
         2,
         "",
         "Error:\tunknown option --modle; did you mean --model?\n"},
        // A tool's error line reaches standard error once, and nothing of it standard output.
        {"WriteQcReport on a missing directory",
         "WriteQcReport",
         {"nowhere"},
         1,
         "",
         "Error:\tnowhere is not a directory.\n"},
    };
    for (const auto& c : aCases) {
        const CRunResult result = RunCommand(ToolPath(c.strProgram), c.vArgs, dir.Str());
        EXPECT_EQ(result.m_iStatus, c.iStatus) << c.pName << "\n" << result.m_strStderr;
        if (c.strStdout.empty()) {
            EXPECT_EQ(result.m_strStdout, "") << c.pName;
        } else {
            EXPECT_TRUE(Contains(result.m_strStdout, c.strStdout)) << c.pName << "\n" << result.m_strStdout;
        }
        if (c.strStderr.empty()) {
            EXPECT_EQ(result.m_strStderr, "") << c.pName;
        } else {
            EXPECT_TRUE(Contains(result.m_strStderr, c.strStderr)) << c.pName << "\n" << result.m_strStderr;
            // Said once: a limit three hundred digits long, or the same line twice, would show here.
            EXPECT_LT(result.m_strStderr.size(), 400u) << c.pName << "\n" << result.m_strStderr;
        }
    }
}
