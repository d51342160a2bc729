// The tools against the inputs and faults a careful tester tries: wrong models and FASTA files,
// special files as outputs, a full disk, a closed standard output, stop signals. Each case gives its
// expected status and message; every input is made here. One model is trained for all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "results/CleavageModelFile.h"
#include "common/Text.h"
#include "tests/SyntheticDetectabilityRun.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Two proteins whose peptides (3 to 30 residues, the synthetic run's range) are known by hand:
// B gives MDEK, GHR, DEK and their joins; C gives AAAK, GGGR and AAAKGGGR.
const std::string kGoodFasta = ">sp|B|PB\nMDEKGHR\n>sp|C|PC second\nAAAKGGGR\n";

class ToolSafety : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDir = new CTempDir();
        WriteSyntheticRun(s_pDir->File("result"), 0, 12);
        const CRunResult train = RunCommand(
            ToolPath("TrainDetectabilityModel"),
            {"result", "--train-on", "run", "--no-tune", "--rounds", "10", "--threads", "1", "--folds", "3"}, s_pDir->Str());
        ASSERT_EQ(train.m_iStatus, 0) << train.m_strStdout << train.m_strStderr;
        ASSERT_NO_THROW(WriteCleavageModel(s_pDir->File("cleavage.mat"), CCleavageModel()));
    }
    static void TearDownTestSuite()
    {
        delete s_pDir;
        s_pDir = nullptr;
    }

    // A working directory holding the trained model, the cleavage model, aaindex.ini and a good FASTA.
    void SetUp() override
    {
        ASSERT_NE(s_pDir, nullptr);
        fs::copy_file(SourcePath("data/aaindex.ini"), m_dir.File("aaindex.ini"));
        fs::copy_file(s_pDir->File("cleavage.mat"), m_dir.File("cleavage.mat"));
        fs::copy_file(s_pDir->File("result/DetectabilityModel.json"), m_dir.File("model.json"));
        WriteFile(m_dir.File("proteins.fasta"), kGoodFasta);
    }

    static std::vector<std::string> PredictArgs(const std::string& strModel = "model.json",
                                                const std::string& strFasta = "proteins.fasta")
    {
        return {"--model",         strModel,           "--fasta",      strFasta,    "--rule",
                ">sp\\|(\\w+)\\|", "--cleavage-model", "cleavage.mat", "--threads", "1"};
    }

    // The trained model with one change made to its JSON text.
    void WriteChangedModel(const std::string& strName, const std::function<void(nlohmann::json&)>& fnChange) const
    {
        nlohmann::json json = nlohmann::json::parse(ReadFile(m_dir.File("model.json")));
        fnChange(json);
        WriteFile(m_dir.File(strName), json.dump());
    }

    static CTempDir* s_pDir;
    CTempDir m_dir;
};

CTempDir* ToolSafety::s_pDir = nullptr;

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}

} // namespace

TEST_F(ToolSafety, WrongModelsAreRefusedOnLoadWithTheFileNamedAndNoStackTrace)
{
    WriteChangedModel("inverted.json", [](nlohmann::json& json) {
        json["learner"]["attributes"]["min_peptide_length"] = "40";
        json["learner"]["attributes"]["max_peptide_length"] = "7";
    });
    WriteChangedModel("negative.json",
                      [](nlohmann::json& json) { json["learner"]["attributes"]["min_peptide_length"] = "-3"; });
    WriteChangedModel("features1000.json",
                      [](nlohmann::json& json) { json["learner"]["learner_model_param"]["num_feature"] = "1000"; });
    WriteChangedModel("features10.json",
                      [](nlohmann::json& json) { json["learner"]["learner_model_param"]["num_feature"] = "10"; });
    WriteChangedModel("renamed.json", [](nlohmann::json& json) { json["learner"]["feature_names"][0] = "size"; });
    WriteChangedModel("notrees.json", [](nlohmann::json& json) { json["learner"]["gradient_booster"] = 5; });
    WriteFile(m_dir.File("text.json"), "this is no model\n");

    const struct {
        const char* pModel;
        const char* pMessage;
    } aCases[] = {
        {"inverted.json", "inverted.json: The model's peptide length range 40 to 7 is not a range of peptide lengths"},
        {"negative.json", "negative.json: The model's peptide length range -3 to 30 is not a range of peptide lengths"},
        {"features1000.json", "features1000.json is not a detectability model of this program: it expects 1000 "
                              "features per peptide where this program computes 588"},
        {"features10.json", "features10.json is not a detectability model of this program: it expects 10 features"},
        {"renamed.json", "renamed.json is not a detectability model of this program: its feature 1 is \"size\" where "
                         "this program computes \"peptide_length\""},
        // XGBoost's own complaint, on one line: the file is named, the library's stack trace is not shown.
        {"notrees.json", "notrees.json is not a detectability model: XGBoost could not read the model"},
        {"text.json", "text.json is not a detectability model of this program: it is not JSON text"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pModel);
        const CRunResult result = RunCommand(ToolPath("PredictDetectability"), PredictArgs(c.pModel), m_dir.Str());
        EXPECT_EQ(result.m_iStatus, 1);
        EXPECT_TRUE(Contains(result.m_strStderr, c.pMessage)) << result.m_strStderr;
        EXPECT_FALSE(Contains(result.m_strStderr, "Stack trace")) << result.m_strStderr;
        EXPECT_FALSE(Contains(result.m_strStderr, "[bt]")) << result.m_strStderr;
        // Refused before the digestion: no step of the scoring is reported.
        EXPECT_FALSE(Contains(result.m_strStderr, "in silico digestion")) << result.m_strStderr;
        EXPECT_EQ(result.m_strStdout, "");
    }

    // A cleavage model that cannot be read is refused before the digestion too.
    WriteFile(m_dir.File("cleavage.mat"), "not a MAT-file");
    const CRunResult cleavage = RunCommand(ToolPath("PredictDetectability"), PredictArgs(), m_dir.Str());
    EXPECT_EQ(cleavage.m_iStatus, 1);
    EXPECT_TRUE(Contains(cleavage.m_strStderr, "The cleavage model cannot be used")) << cleavage.m_strStderr;
    EXPECT_FALSE(Contains(cleavage.m_strStderr, "in silico digestion")) << cleavage.m_strStderr;
}

TEST_F(ToolSafety, WrongFastaFilesAreRefusedWithTheirPlaceNamed)
{
    const struct {
        const char* pName;
        std::string strFasta;
        int iStatus;
        std::string strMessage;
        std::string strTableRow; // a row the table must hold when the status is 0
    } aCases[] = {
        // One identifier for two sequences: both header lines named.
        {"duplicate", ">sp|B|PB\nMDEKGHR\n>sp|C|PC\nAAAKGGGR\n>sp|B|PB again\nMDEKGGR\n", 1,
         "the identifier B names two different sequences, at line 1 and at line 5", ""},
        // The same entry twice: ranked once, with a warning.
        {"repeat", ">sp|B|PB\nMDEKGHR\n>sp|B|PB\nMDEKGHR\n", 0, "line 3: protein B repeats the entry of line 1 exactly",
         "B\tGHR\t5\t7\t"},
        // A stop, a gap, a digit: file, line, protein and position (in the protein) named.
        {"stop", ">sp|B|PB\nMDEK\nGHR*\n", 1, "proteins.fasta line 3: protein B holds \"*\" at position 8", ""},
        {"gap", ">sp|B|PB\nMD-EKGHR\n", 1, "proteins.fasta line 2: protein B holds \"-\" at position 3", ""},
        {"digit", ">sp|C|PC\nAAAK1GGGR\n", 1, "proteins.fasta line 2: protein C holds \"1\" at position 5", ""},
        // U (selenocysteine) is a residue, but not one of the twenty: a warning, and the protein is ranked.
        {"selenocysteine", ">sp|B|PB\nMDEKGUR\n", 0, "line 2: protein B holds \"U\" at position 6", "B\tMDEK\t1\t4\t"},
        // Nothing to rank: an error, and no table.
        {"empty", "", 1, "proteins.fasta holds no FASTA entry", ""},
        {"header only", ">sp|B|PB\n", 1,
         "No peptide of the 1 proteins of proteins.fasta lies in the model's length range 3 to 30", ""},
        // A protein without K or R is not one peptide longer than the model's range.
        {"no site", ">sp|W|PW\n" + std::string(40, 'W') + "\n", 1, "No peptide of the 1 proteins", ""},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pName);
        WriteFile(m_dir.File("proteins.fasta"), c.strFasta);
        const CRunResult result = RunCommand(ToolPath("PredictDetectability"), PredictArgs(), m_dir.Str());
        EXPECT_EQ(result.m_iStatus, c.iStatus) << result.m_strStderr;
        EXPECT_TRUE(Contains(result.m_strStderr, c.strMessage)) << result.m_strStderr;
        if (c.iStatus == 0) {
            EXPECT_TRUE(Contains(result.m_strStdout, "\n" + c.strTableRow)) << result.m_strStdout;
        } else {
            // Stopped before the scoring, whose cleavage stage only says "Unknow chracter".
            EXPECT_FALSE(Contains(result.m_strStderr, "Unknow chracter")) << result.m_strStderr;
            EXPECT_EQ(result.m_strStdout, "");
        }
    }
    // The site-less protein beside a normal one: the table holds the normal one's peptides only.
    WriteFile(m_dir.File("proteins.fasta"), kGoodFasta + ">sp|W|PW\n" + std::string(40, 'W') + "\n");
    const CRunResult mixed = RunCommand(ToolPath("PredictDetectability"), PredictArgs(), m_dir.Str());
    EXPECT_EQ(mixed.m_iStatus, 0) << mixed.m_strStderr;
    EXPECT_TRUE(Contains(mixed.m_strStdout, "\nC\tAAAK\t1\t4\t")) << mixed.m_strStdout;
    EXPECT_FALSE(Contains(mixed.m_strStdout, "\nW\t")) << mixed.m_strStdout;
}

// Without a rule the header styles are named and the first word is the identifier; decoy entries
// are left out and lower-case residues read as upper case, as every tool reads the FASTA.
TEST_F(ToolSafety, WithoutARuleHeaderStylesAreNamedDecoysLeftOutAndLowerCaseRead)
{
    WriteFile(m_dir.File("proteins.fasta"), ">sp|B|PB\nmdekghr\n>P02768ups|C_HUMAN_UPS standard\nAAAKGGGR\n"
                                            ">rev_sp|B|PB\nRHGKEDM\n");
    std::vector<std::string> vArgs = PredictArgs();
    const auto itRule = std::find(vArgs.begin(), vArgs.end(), "--rule");
    vArgs.erase(itRule, itRule + 2);
    const CRunResult result = RunCommand(ToolPath("PredictDetectability"), vArgs, m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    EXPECT_TRUE(Contains(result.m_strStderr, "proteins.fasta: header styles: UniProt sp|ACC|NAME 1, UPS ACCups|NAME 1, "
                                             "decoy 1; identifiers by the rule >(\\S+)\n"))
        << result.m_strStderr;
    EXPECT_TRUE(Contains(result.m_strStderr, "1 of 3 proteins hold lower-case residues")) << result.m_strStderr;
    EXPECT_TRUE(Contains(result.m_strStderr, "1 decoy entries (DECOY_, rev_, REV__, XXX_) left out")) << result.m_strStderr;
    // The same rows as the upper-case file gives under the old rule's first word.
    EXPECT_TRUE(Contains(result.m_strStdout, "\nsp|B|PB\tMDEK\t1\t4\t")) << result.m_strStdout;
    EXPECT_TRUE(Contains(result.m_strStdout, "\nP02768ups|C_HUMAN_UPS\tAAAK\t1\t4\t")) << result.m_strStdout;
    EXPECT_FALSE(Contains(result.m_strStdout, "rev_")) << result.m_strStdout;
}

TEST_F(ToolSafety, SpecialFilesAreNeverReplacedAndStandardOutputIsChecked)
{
    ASSERT_EQ(::mkfifo(m_dir.File("fifo").c_str(), 0600), 0);
    fs::create_directory(m_dir.File("folder"));
    WriteFile(m_dir.File("target.txt"), "kept\n");
    fs::create_symlink("target.txt", m_dir.File("link.txt"));
    const struct {
        const char* pOutput;
        std::string strMessage;
    } aCases[] = {
        {"/dev/null", "/dev/null is a character device"},
        {"fifo", "fifo is a FIFO"},
        {"folder", "folder is a directory"},
        {"link.txt", "link.txt is a symbolic link"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pOutput);
        std::vector<std::string> vArgs = PredictArgs();
        vArgs.insert(vArgs.end(), {"--output", c.pOutput});
        const CRunResult result = RunCommand(ToolPath("PredictDetectability"), vArgs, m_dir.Str());
        EXPECT_EQ(result.m_iStatus, 1);
        EXPECT_TRUE(Contains(result.m_strStderr, "Error:\t" + c.strMessage)) << result.m_strStderr;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(m_dir.File("fifo"))));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(m_dir.File("link.txt"))));
    EXPECT_EQ(ReadFile(m_dir.File("target.txt")), "kept\n");

    // The table on standard output into a full device: an error, not a silent loss.
    std::string strCommand = "exec \"$0\"";
    for (const std::string& strArg : PredictArgs()) {
        strCommand += " '" + strArg + "'";
    }
    const CRunResult full =
        RunCommand("/bin/sh", {"-c", strCommand + " > /dev/full", ToolPath("PredictDetectability")}, m_dir.Str());
    EXPECT_EQ(full.m_iStatus, 1);
    EXPECT_TRUE(Contains(full.m_strStderr, "Error:\tCannot write the table to standard output")) << full.m_strStderr;
    // The trainer's figures on standard output as well.
    const CRunResult trainerFull = RunCommand("/bin/sh",
                                              {"-c",
                                               "exec \"$0\" " + s_pDir->File("result") +
                                                   " --output out --train-on run --no-tune --rounds 5 --threads 1 "
                                                   "--folds 3 > /dev/full",
                                               ToolPath("TrainDetectabilityModel")},
                                              m_dir.Str());
    EXPECT_EQ(trainerFull.m_iStatus, 1);
    EXPECT_TRUE(Contains(trainerFull.m_strStderr, "Error:\tCannot write standard output")) << trainerFull.m_strStderr;
}

TEST_F(ToolSafety, FaultsAndSignalsLeaveNoFileUnderAFinalName)
{
    const std::vector<std::string> vTrain = {s_pDir->File("result"),
                                             "--output",
                                             "out",
                                             "--train-on",
                                             "run",
                                             "--no-tune",
                                             "--rounds",
                                             "5",
                                             "--threads",
                                             "1",
                                             "--folds",
                                             "3"};
    std::vector<std::string> vPredict = PredictArgs();
    vPredict.insert(vPredict.end(), {"--output", "ranked.txt"});
    const struct {
        const char* pName;
        const char* pTool;
        std::vector<std::string> vArgs;
        std::vector<std::string> vFault;
        int iStatus;
        std::string strMessage;
        std::vector<std::string> vAbsent; // files that must not exist afterwards, under any name
    } aCases[] = {
        {"full disk at the model",
         "TrainDetectabilityModel",
         vTrain,
         {"ORVAN_FAULT_FILE=DetectabilityModel.json", "ORVAN_FAULT_WRITE_AT=1", "ORVAN_FAULT_STICKY=1"},
         1,
         "Error:\tCannot write out/DetectabilityModel.json",
         {"out/DetectabilityModel.json"}},
        {"full disk at the scores",
         "TrainDetectabilityModel",
         vTrain,
         {"ORVAN_FAULT_FILE=DetectabilityScores", "ORVAN_FAULT_WRITE_AT=1", "ORVAN_FAULT_STICKY=1"},
         1,
         "Error:\tCannot write out/DetectabilityScores.txt",
         {"out/DetectabilityScores.txt"}},
        {"late close error at the metrics",
         "TrainDetectabilityModel",
         vTrain,
         {"ORVAN_FAULT_FILE=Metrics", "ORVAN_FAULT_CLOSE_AT=1"},
         1,
         "Error:\tCannot write out/DetectabilityModelMetrics.json",
         {"out/DetectabilityModelMetrics.json"}},
        {"SIGTERM at the model",
         "TrainDetectabilityModel",
         vTrain,
         {"ORVAN_FAULT_FILE=DetectabilityModel.json", "ORVAN_FAULT_SIGNAL=15"},
         143,
         "Terminated (SIGTERM): TrainDetectabilityModel stops",
         {"out/DetectabilityModel.json"}},
        {"SIGINT at the table",
         "PredictDetectability",
         vPredict,
         {"ORVAN_FAULT_FILE=ranked", "ORVAN_FAULT_SIGNAL=2"},
         130,
         "Interrupted (SIGINT): PredictDetectability stops",
         {"ranked.txt"}},
        {"full disk at the table",
         "PredictDetectability",
         vPredict,
         {"ORVAN_FAULT_FILE=ranked", "ORVAN_FAULT_WRITE_AT=1", "ORVAN_FAULT_STICKY=1"},
         1,
         "Error:\tCannot write ranked.txt",
         {"ranked.txt"}},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pName);
        fs::remove_all(m_dir.File("out"));
        const CRunResult result = RunWithFault(ToolPath(c.pTool), c.vArgs, m_dir.Str(), c.vFault);
        EXPECT_EQ(result.m_iStatus, c.iStatus) << result.m_strStdout << result.m_strStderr;
        // The trainer's errors may reach either stream; the text is what counts here.
        EXPECT_TRUE(Contains(result.m_strStdout + result.m_strStderr, c.strMessage)) << result.m_strStderr;
        for (const std::string& strAbsent : c.vAbsent) {
            EXPECT_FALSE(fs::exists(m_dir.File(strAbsent))) << strAbsent;
            EXPECT_FALSE(fs::exists(m_dir.File(strAbsent + ".part"))) << strAbsent;
        }
    }

    // The views of the QC report are WriteQcReport's product: a full disk is an error, and nothing
    // that failed is listed as written.
    const CRunResult report = RunWithFault(ToolPath("WriteQcReport"), {s_pDir->File("result")}, m_dir.Str(),
                                           {"ORVAN_FAULT_FILE=_mqc", "ORVAN_FAULT_WRITE_AT=1", "ORVAN_FAULT_STICKY=1"});
    EXPECT_EQ(report.m_iStatus, 1) << report.m_strStdout << report.m_strStderr;
    EXPECT_TRUE(Contains(report.m_strStderr, "could not be written")) << report.m_strStderr;
    EXPECT_FALSE(Contains(report.m_strStdout, "_mqc.json")) << report.m_strStdout;
    for (const auto& entry : fs::directory_iterator(s_pDir->File("result"))) {
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
    }
}

TEST_F(ToolSafety, ANegativeRowLimitIsAnOptionError)
{
    // CLI11 would read -1 into an unsigned count as 18446744073709551615.
    const CRunResult result =
        RunCommand(ToolPath("TrainDetectabilityModel"),
                   {s_pDir->File("result"), "--output", "out", "--max-training-rows", "-1"}, m_dir.Str());
    EXPECT_EQ(result.m_iStatus, 2);
    EXPECT_TRUE(Contains(result.m_strStderr + result.m_strStdout, "--max-training-rows")) << result.m_strStderr;
    EXPECT_FALSE(fs::exists(m_dir.File("out/DetectabilityModel.json")));
}

TEST_F(ToolSafety, ATrainingSetOfOneClassIsNamedAsSuch)
{
    // The synthetic run with every digested peptide marked unidentified (the third column of the
    // names, the label before the empty last field of the rows): there is nothing to learn, whatever
    // the folds, and the message says so instead of blaming the folds.
    fs::copy(s_pDir->File("result"), m_dir.File("noident"), fs::copy_options::recursive);
    const auto Relabel = [&](const std::string& strName, bool bHasHeader, size_t iField) {
        std::string strText;
        bool bHeader = bHasHeader;
        for (const std::string& strLine : SplitString(ReadFile(m_dir.File("noident/" + strName)), '\n')) {
            if (strLine.empty()) {
                continue;
            }
            std::vector<std::string> vFields = SplitString(strLine, '\t');
            if (!bHeader) {
                vFields[iField] = "0";
            }
            bHeader = false;
            for (size_t i = 0; i < vFields.size(); ++i) {
                strText += vFields[i] + (i + 1 < vFields.size() ? "\t" : "\n");
            }
        }
        WriteFile(m_dir.File("noident/" + strName), strText);
    };
    Relabel("AllPepCleavageProsUsedInDetectModel.txt", true, 2);
    // Each row of the values ends with its label and a tab: "...\t1\t".
    std::string strRows = ReadFile(m_dir.File("noident/DetectTestForAllPeptides.txt"));
    for (size_t iEnd = strRows.find("\t\n"); iEnd != std::string::npos; iEnd = strRows.find("\t\n", iEnd + 2)) {
        strRows[iEnd - 1] = '0';
    }
    WriteFile(m_dir.File("noident/DetectTestForAllPeptides.txt"), strRows);
    const CRunResult result =
        RunCommand(ToolPath("TrainDetectabilityModel"),
                   {"noident", "--no-tune", "--rounds", "5", "--threads", "1", "--folds", "3"}, m_dir.Str());
    EXPECT_EQ(result.m_iStatus, 1);
    const std::string strOutput = result.m_strStdout + result.m_strStderr;
    EXPECT_TRUE(Contains(strOutput, "rows of 12 protein groups, none of them identified; a model needs peptides of both "
                                    "classes"))
        << strOutput;
    EXPECT_FALSE(Contains(strOutput, "too few proteins")) << strOutput;
}
