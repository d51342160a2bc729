// The full run with different thread counts: every output file, the console and the log are the
// same bytes whatever --threads says; and the forms of --threads the command line refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "results/CleavageModelFile.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// 120 proteins of 300 residues from a fixed generator, each identified by its tryptic peptides of
// 6 to 25 residues (cut after every K and R), with spectral counts 1 to 4. Half the proteins are
// digested for the test sets: a few thousand peptides, several blocks of rows for every writer.
void WriteGeneratedRun(const CTempDir& dir)
{
    static const char kResidues[] = "ACDEFGHIKLMNPQRSTVWYKR";
    fs::create_directories(dir.Path() / "ident");
    fs::create_directories(dir.Path() / "out");
    std::string strFasta;
    std::string strPeptides =
        "Sequence\tProteins\tUnique (Groups)\tReverse\tPotential contaminant\tid\tIntensity E1\tMS/MS IDs\n";
    unsigned uState = 7;
    int iSpectrum = 0;
    int iRow = 0;
    for (int p = 0; p < 120; ++p) {
        std::string strSequence = "M";
        while (strSequence.size() < 300) {
            uState = uState * 1103515245u + 12345u;
            strSequence += kResidues[(uState >> 16) % (sizeof(kResidues) - 1)];
        }
        const std::string strName = "PROT" + std::to_string(p);
        strFasta += ">" + strName + "\n" + strSequence + "\n";
        size_t iStart = 0;
        for (size_t i = 0; i < strSequence.size(); ++i) {
            if (strSequence[i] != 'K' && strSequence[i] != 'R') {
                continue;
            }
            const size_t iLength = i + 1 - iStart;
            if (iLength >= 6 && iLength <= 25) {
                std::string strSpectra;
                const int iCount = 1 + (iRow + p) % 4;
                for (int s = 0; s < iCount; ++s) {
                    strSpectra += (s == 0 ? "" : ";") + std::to_string(iSpectrum++);
                }
                strPeptides += strSequence.substr(iStart, iLength) + "\t" + strName + "\tyes\t\t\t" + std::to_string(iRow) +
                               "\t0\t" + strSpectra + "\n";
                ++iRow;
            }
            iStart = i + 1;
        }
    }
    WriteFile(dir.File("ident/experimentalDesignTemplate.txt"), "Name\tFraction\tExperiment\nraw1\t\tE1\n");
    WriteFile(dir.File("ident/Peptides.txt"), strPeptides);
    WriteFile(dir.File("db.fasta"), strFasta);
    WriteFile(dir.File("parameters.txt"), "OrvanResultPath=\"out\"\n"
                                          "IdentResultDirectoryPath=\"ident\"\n"
                                          "ProteinSequenceFilePath=\"db.fasta\"\n"
                                          "IdentifierParsingRule=\">(\\S+)\"\n"
                                          "IfExistContaminantProtein=\"false\"\n"
                                          "MaxMiss=\"0\"\nMinLeft=\"1\"\nMinRight=\"1\"\nMaxLeft=\"1\"\nMaxRight=\"1\"\n"
                                          "MinMiss=\"1\"\nSCThresholdDetecTrain=\"2\"\nRandomSeed=\"3\"\n");
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    EXPECT_NO_THROW(WriteCleavageModel(dir.File("out/CleavageModel.mat"), CCleavageModel()));
}

// The phases' timing lines count whole seconds of the wall clock; everything else must be equal.
std::string WithoutTimings(const std::string& strText)
{
    static const std::regex kTiming("model use [0-9.]+ s\n");
    return std::regex_replace(strText, kTiming, "model use T s\n");
}

// Every file the run wrote into the result directory, by name, with the log's timings masked. The
// model file is the run's input (its header holds the time it was written), not an output.
std::map<std::string, std::string> ResultFiles(const CTempDir& dir)
{
    std::map<std::string, std::string> mapFiles;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path() / "out")) {
        const std::string strName = entry.path().filename().string();
        if (strName == "CleavageModel.mat") {
            continue;
        }
        const std::string strText = ReadFile(entry.path().string());
        mapFiles[strName] = strName == "Log.txt" ? WithoutTimings(strText) : strText;
    }
    return mapFiles;
}

size_t LineCount(const std::string& strText)
{
    return static_cast<size_t>(std::count(strText.begin(), strText.end(), '\n'));
}

} // namespace

TEST(ThreadsEndToEnd, EveryOutputIsTheSameWithOneTwoAndThreeThreads)
{
    std::map<std::string, std::string> mapOne;
    std::string strConsoleOne;
    std::string strTrainerOne;
    // The trainer's lines on standard error with their seconds masked: the work it does beside the
    // fits (the dropped proteins' rows) is told at the same place for any thread count.
    const auto fnUntimed = [](const std::string& str) {
        return std::regex_replace(str, std::regex(" in [0-9.]+ s[^\n]*"), " in T s");
    };
    for (const std::string strThreads : {"1", "2", "3"}) {
        CTempDir dir;
        WriteGeneratedRun(dir);
        const CRunResult result = RunOrvan({"--threads", strThreads, "parameters.txt"}, dir.Str());
        ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
        const std::map<std::string, std::string> mapFiles = ResultFiles(dir);
        const CRunResult train = RunCommand(
            ToolPath("TrainDetectabilityModel"),
            {"out", "--output", "model", "--no-tune", "--rounds", "10", "--folds", "3", "--threads", strThreads}, dir.Str());
        ASSERT_EQ(train.m_iStatus, 0) << train.m_strStdout << train.m_strStderr;
        if (strThreads == "1") {
            mapOne = mapFiles;
            strConsoleOne = WithoutTimings(result.m_strStdout);
            strTrainerOne = fnUntimed(train.m_strStderr);
            EXPECT_NE(strTrainerOne.find("Computed the rows of the dropped proteins of out"), std::string::npos)
                << strTrainerOne;
            // The run is large enough to spread over several blocks of every row writer (256 rows a
            // block of the detectability files, 1,024 digested peptides one of the cleavage test set).
            EXPECT_GT(LineCount(mapOne["DetectTestForAllPeptides.txt"]), 2 * 1024u);
            EXPECT_GT(LineCount(mapOne["DetectabilityTrainData.txt"]), 2 * 256u);
            continue;
        }
        EXPECT_EQ(WithoutTimings(result.m_strStdout), strConsoleOne) << strThreads << " threads";
        EXPECT_EQ(fnUntimed(train.m_strStderr), strTrainerOne) << strThreads << " threads";
        ASSERT_EQ(mapFiles.size(), mapOne.size()) << strThreads << " threads";
        for (const auto& [strName, strText] : mapOne) {
            if (strName == "RunSummary.json") {
                continue; // it holds the run's end time
            }
            const auto it = mapFiles.find(strName);
            ASSERT_NE(it, mapFiles.end()) << strName;
            EXPECT_TRUE(it->second == strText) << strName << " differs with " << strThreads << " threads";
        }
    }
}

TEST(ThreadsEndToEnd, ThreadCountsTheCommandLineRefuses)
{
    const std::vector<std::vector<std::string>> vCases = {
        {"--threads"},
        {"--threads", "2"},
        {"--threads", "0", "parameters.txt"},
        {"--threads", "-1", "parameters.txt"},
        {"--threads", "two", "parameters.txt"},
        {"--threads", "2x", "parameters.txt"},
        {"--threads", "", "parameters.txt"},
        {"--threads", "99999", "parameters.txt"},
    };
    for (const std::vector<std::string>& vArgs : vCases) {
        CTempDir dir;
        const CRunResult result = RunOrvan(vArgs, dir.Str());
        const std::string strCase = vArgs.size() > 1 ? "--threads '" + vArgs[1] + "'" : "--threads alone";
        EXPECT_EQ(result.m_iStatus, 1) << strCase;
        EXPECT_EQ(result.m_strStdout, "Usage: ConstructOrvanSeparateTrainSet [--threads N] PARAMETER_FILE\n") << strCase;
        EXPECT_FALSE(fs::exists(dir.File("out"))) << strCase;
    }
}
