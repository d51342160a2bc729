// Faults at any moment of a full run of the built program: a kill, a stop signal, a failing write
// or close (through the preloaded fault library), a memory limit. Whatever happens, no file under a
// final name is cut short, the log keeps every line written before, and RunSummary.json says
// "completed" only for a run that completed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>

#include "results/CleavageModelFile.h"
#include "tests/FourProteinRun.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The four-protein run with a trained model (all weights 0) in the result directory: a full run.
struct CFullRun {
    CTempDir m_dir;
    CFullRun()
    {
        WriteFourProteinRun(m_dir, "2", "0");
        fs::copy_file(SourcePath("data/aaindex.ini"), m_dir.File("aaindex.ini"));
        EXPECT_NO_THROW(WriteCleavageModel(Out("CleavageModel.mat"), CCleavageModel()));
    }
    std::string Out(const std::string& strName) const { return m_dir.File("out/" + strName); }
    bool Has(const std::string& strName) const { return fs::exists(Out(strName)); }
    // The names in out/ that end with ".part".
    std::vector<std::string> PartFiles() const
    {
        std::vector<std::string> vNames;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path() / "out")) {
            if (entry.path().extension() == ".part") {
                vNames.push_back(entry.path().filename().string());
            }
        }
        return vNames;
    }
    // The summary's status, or "" when there is no summary.
    std::string SummaryStatus() const
    {
        if (!Has("RunSummary.json")) {
            return "";
        }
        return nlohmann::json::parse(ReadFile(Out("RunSummary.json"))).at("status").get<std::string>();
    }
};

const std::string kTestSetLine =
    "Save the detectability test set of digested peptides into out/DetectTestForAllPeptides.txt\n";

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() >= strEnd.size() && strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

} // namespace

TEST(FaultEndToEnd, AKillDuringTheTestSetLeavesNoFinalNamedPartialFileAndKeepsTheLog)
{
    CFullRun run;
    // SIGKILL right after the first write into the test set: nothing of the program runs any more.
    const CRunResult killed = RunOrvanWithFault(
        {"parameters.txt"}, run.m_dir.Str(),
        {"ORVAN_FAULT_FILE=/out/DetectTestForAllPeptides.txt.part", "ORVAN_FAULT_SIGNAL=" + std::to_string(SIGKILL)});
    EXPECT_EQ(killed.m_iStatus, 1000 + SIGKILL);
    EXPECT_FALSE(run.Has("DetectTestForAllPeptides.txt"));
    EXPECT_TRUE(run.Has("DetectTestForAllPeptides.txt.part"));
    EXPECT_EQ(run.SummaryStatus(), "");
    // The files finished before the kill are there; the log holds every line up to the test set.
    EXPECT_TRUE(run.Has("DetectabilityTrainData.txt"));
    const std::string strLog = ReadFile(run.Out("Log.txt"));
    EXPECT_EQ(strLog.rfind("Start of ConstructOrvanSeparateTrainSet:\n", 0), 0u) << strLog;
    EXPECT_TRUE(EndsWith(strLog, kTestSetLine)) << strLog;

    // The next run clears the leftover and completes.
    const CRunResult again = RunOrvan({"parameters.txt"}, run.m_dir.Str());
    EXPECT_EQ(again.m_iStatus, 0) << again.m_strStdout;
    EXPECT_TRUE(run.PartFiles().empty());
    EXPECT_TRUE(run.Has("DetectTestForAllPeptides.txt"));
    EXPECT_EQ(run.SummaryStatus(), "completed");
}

TEST(FaultEndToEnd, StopSignalsEndTheRunAndRemoveItsTemporaryFiles)
{
    struct CCase {
        const char* m_pFile;
        int m_iSignal;
        int m_iStatus;
        const char* m_pMessage;
        const char* m_pLastLogLine;
    };
    // Randoms.txt is written line by line while the draw goes on; the test set in one piece.
    const CCase aCases[] = {
        {"DetectTestForAllPeptides.txt", SIGINT, 130, "Interrupted (SIGINT)", kTestSetLine.c_str()},
        {"DetectTestForAllPeptides.txt", SIGTERM, 143, "Terminated (SIGTERM)", kTestSetLine.c_str()},
        {"Randoms.txt", SIGTERM, 143, "Terminated (SIGTERM)", "The number of digestion peptides: 5\n"},
    };
    for (const CCase& c : aCases) {
        CFullRun run;
        const CRunResult result = RunOrvanWithFault({"parameters.txt"}, run.m_dir.Str(),
                                                    {std::string("ORVAN_FAULT_FILE=/out/") + c.m_pFile + ".part",
                                                     "ORVAN_FAULT_SIGNAL=" + std::to_string(c.m_iSignal)});
        EXPECT_EQ(result.m_iStatus, c.m_iStatus) << c.m_pFile;
        EXPECT_NE(result.m_strStderr.find(c.m_pMessage), std::string::npos) << result.m_strStderr;
        EXPECT_TRUE(run.PartFiles().empty()) << c.m_pFile;
        EXPECT_FALSE(run.Has(c.m_pFile));
        EXPECT_EQ(run.SummaryStatus(), "");
        EXPECT_TRUE(EndsWith(ReadFile(run.Out("Log.txt")), c.m_pLastLogLine)) << c.m_pFile;
    }
}

TEST(FaultEndToEnd, AFailingWriteOrCloseFailsTheRunAndLeavesNoFile)
{
    struct CCase {
        const char* m_pFile;
        std::vector<std::string> m_vFault;
    };
    const CCase aCases[] = {
        {"DetectTestForAllPeptides.txt", {"ORVAN_FAULT_WRITE_AT=1"}},
        {"DetectTestForAllPeptides.txt", {"ORVAN_FAULT_WRITE_AT=1", "ORVAN_FAULT_ERRNO=EIO"}},
        {"DetectTestForAllPeptides.txt", {"ORVAN_FAULT_CLOSE_AT=1"}},
        {"Randoms.txt", {"ORVAN_FAULT_CLOSE_AT=1"}},
        {"IdentifiedPeptides.txt", {"ORVAN_FAULT_CLOSE_AT=1"}},
    };
    for (const CCase& c : aCases) {
        CFullRun run;
        std::vector<std::string> vFault = c.m_vFault;
        vFault.push_back(std::string("ORVAN_FAULT_FILE=/out/") + c.m_pFile + ".part");
        const CRunResult result = RunOrvanWithFault({"parameters.txt"}, run.m_dir.Str(), vFault);
        const std::string strMessage = std::string("Error:\tCannot write out/") + c.m_pFile + "\n";
        EXPECT_EQ(result.m_iStatus, 255) << c.m_pFile << "\n" << result.m_strStdout;
        EXPECT_TRUE(EndsWith(result.m_strStdout, strMessage)) << result.m_strStdout;
        EXPECT_TRUE(EndsWith(ReadFile(run.Out("Log.txt")), strMessage)) << c.m_pFile;
        EXPECT_FALSE(run.Has(c.m_pFile));
        EXPECT_TRUE(run.PartFiles().empty()) << c.m_pFile;
        EXPECT_EQ(run.SummaryStatus(), "failed");
    }
}

TEST(FaultEndToEnd, TheSummaryTellsHowTheRunEnded)
{
    CFullRun run;
    // Leftovers of a run that died: its temporary files and a summary that would speak for this
    // run. A file of the user's that merely ends in .part is not the program's and stays.
    WriteFile(run.Out("DetectTestForAllPeptides.txt.part"), "cut in the mid");
    WriteFile(run.Out("Randoms.txt.part"), "1\t0");
    WriteFile(run.Out("RunSummary.json"), "{\"status\": \"completed\"}\n");
    WriteFile(run.Out("notes.part"), "mine");
    fs::remove(run.Out("CleavageModel.mat"));

    // Without a model the run stops after the cleavage training set.
    const CRunResult first = RunOrvan({"parameters.txt"}, run.m_dir.Str());
    EXPECT_EQ(first.m_iStatus, 255);
    EXPECT_EQ(run.PartFiles(), std::vector<std::string>{"notes.part"});
    EXPECT_EQ(run.SummaryStatus(), "cleavage training set only");
    EXPECT_FALSE(run.Has("DetectTestForAllPeptides.txt"));

    ASSERT_NO_THROW(WriteCleavageModel(run.Out("CleavageModel.mat"), CCleavageModel()));
    const CRunResult full = RunOrvan({"parameters.txt"}, run.m_dir.Str());
    EXPECT_EQ(full.m_iStatus, 0);
    const nlohmann::json summary = nlohmann::json::parse(ReadFile(run.Out("RunSummary.json")));
    EXPECT_EQ(summary.at("status"), "completed");
    EXPECT_EQ(summary.at("exitStatus"), 0);
    EXPECT_EQ(summary.at("endTime").get<std::string>().size(), std::string("2026-01-01T00:00:00Z").size());
    // Standard output and the log are those of a run without the summary: it adds no line.
    EXPECT_EQ(full.m_strStdout.find("RunSummary"), std::string::npos);
    EXPECT_TRUE(EndsWith(ReadFile(run.Out("Log.txt")), "The detectability model use 0.000000 s\n"));

    // A summary that cannot be written fails a run that would have completed.
    const CRunResult noSummary = RunOrvanWithFault({"parameters.txt"}, run.m_dir.Str(),
                                                   {"ORVAN_FAULT_FILE=/out/RunSummary.json.part", "ORVAN_FAULT_WRITE_AT=1"});
    EXPECT_EQ(noSummary.m_iStatus, 255);
    EXPECT_TRUE(EndsWith(noSummary.m_strStdout, "Error:\tCannot write out/RunSummary.json\n")) << noSummary.m_strStdout;
    EXPECT_FALSE(run.Has("RunSummary.json"));
    EXPECT_TRUE(run.Has("DetectTestForAllPeptides.txt"));
}

TEST(FaultEndToEnd, AMemoryLimitEndsWithTheOutOfMemoryMessageNeverASignal)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than any limit here allows";
#else
    // The first run on the bundled example, from a limit the program cannot even be loaded under
    // to one where it completes: every run that got to start ends by itself, and one that ends
    // with status 255 without completing says why, on the console and in the log. Eight threads
    // read the peptide table, so that several of them run out of memory at the same moment.
    int iOutOfMemory = 0;
    int iCompleted = 0;
    for (int iLimitMiB = 16; iLimitMiB <= 96; iLimitMiB += 2) {
        CTempDir dir;
        const std::string strExample = SourcePath("examples/cptac-yeast-ups");
        fs::create_directory(dir.Path() / "result");
        fs::copy_file(strExample + "/parameters.txt", dir.File("parameters.txt"));
        fs::create_directory_symlink(strExample + "/identification", dir.File("identification"));
        fs::create_symlink(strExample + "/yeast-and-ups.fasta", dir.File("yeast-and-ups.fasta"));
        fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
        const std::string strScript = "ulimit -v " + std::to_string(iLimitMiB * 1024) + " && exec \"$0\" \"$@\"";
        const CRunResult result =
            RunCommand("/bin/sh", {"-c", strScript, ORVAN_PROGRAM, "--threads", "8", "parameters.txt"}, dir.Str());
        const bool bStarted = fs::exists(dir.File("result/Log.txt"));
        // Below what the dynamic loader and the libraries' initialisers need, nothing of the program
        // runs (status 127, or an abort inside a library's initialiser); it has not written anything.
        if (!bStarted) {
            EXPECT_TRUE(fs::is_empty(dir.File("result"))) << iLimitMiB << " MiB";
            continue;
        }
        EXPECT_LT(result.m_iStatus, 1000) << iLimitMiB << " MiB: ended by signal " << result.m_iStatus - 1000;
        std::string strSummary;
        if (fs::exists(dir.File("result/RunSummary.json"))) {
            strSummary = nlohmann::json::parse(ReadFile(dir.File("result/RunSummary.json"))).at("status");
        }
        if (strSummary == "cleavage training set only") {
            EXPECT_EQ(result.m_iStatus, 255);
            ++iCompleted;
        } else {
            EXPECT_EQ(result.m_iStatus, 255) << iLimitMiB << " MiB";
            EXPECT_TRUE(EndsWith(result.m_strStdout, "Error:\tOut of memory.\n")) << iLimitMiB << " MiB\n"
                                                                                  << result.m_strStdout;
            EXPECT_TRUE(EndsWith(ReadFile(dir.File("result/Log.txt")), "Error:\tOut of memory.\n")) << iLimitMiB << " MiB";
            ++iOutOfMemory;
        }
    }
    // The sweep saw both sides, or it proved nothing.
    EXPECT_GT(iOutOfMemory, 0);
    EXPECT_GT(iCompleted, 0);
#endif
}

TEST(FaultEndToEnd, EveryLostWriteOfTheModelFailsTheTraining)
{
    // Twenty sites, cut exactly when D (letter 3) follows them, A (letter 0) otherwise.
    CTempDir dir;
    std::string strTrainSet;
    for (int i = 0; i < 20; ++i) {
        std::string strLine;
        for (int j = 0; j < 168; ++j) {
            strLine += (j == 84 + (i % 2 == 0 ? 3 : 0) || j == i % 4) ? "1\t" : "0\t";
        }
        strTrainSet += strLine + (i % 2 == 0 ? "1\n" : "0\n");
    }
    WriteFile(dir.File("train.txt"), strTrainSet);
    const std::string strTrainer = ToolPath("TrainCleavageModel");
    const std::string strOnlyTheModel = "ORVAN_FAULT_FILE=/CleavageModel.mat.new.part";

    // How many writes the model file takes: matio writes it piece by piece, paddings included.
    const CRunResult counted = RunWithFault(strTrainer, {"train.txt"}, dir.Str(),
                                            {strOnlyTheModel, "ORVAN_FAULT_COUNT_FILE=" + dir.File("counts")});
    ASSERT_EQ(counted.m_iStatus, 0) << counted.m_strStderr;
    const std::string strCounts = ReadFile(dir.File("counts"));
    const int iWrites = std::stoi(strCounts.substr(strCounts.find("writes ") + 7));
    ASSERT_GT(iWrites, 10) << strCounts;
    fs::remove(dir.File("CleavageModel.mat"));

    // Any one of them lost, and the close that reports a late failure: the tool says the model was
    // not saved and leaves no model file at all. A single padding byte lost once passed unnoticed.
    std::vector<std::vector<std::string>> vFaults;
    for (int iAt = 1; iAt <= iWrites; ++iAt) {
        vFaults.push_back({strOnlyTheModel, "ORVAN_FAULT_WRITE_AT=" + std::to_string(iAt)});
    }
    vFaults.push_back({strOnlyTheModel, "ORVAN_FAULT_CLOSE_AT=1"});
    for (const std::vector<std::string>& vFault : vFaults) {
        const CRunResult result = RunWithFault(strTrainer, {"train.txt"}, dir.Str(), vFault);
        EXPECT_EQ(result.m_iStatus, 1) << vFault[1];
        EXPECT_NE(result.m_strStderr.find("The cleavage model was not saved"), std::string::npos) << vFault[1];
        EXPECT_FALSE(fs::exists(dir.File("CleavageModel.mat"))) << vFault[1];
        EXPECT_FALSE(fs::exists(dir.File("CleavageModel.mat.new.part"))) << vFault[1];
        EXPECT_FALSE(fs::exists(dir.File("CleavageModel.mat.new"))) << vFault[1];
    }
}
