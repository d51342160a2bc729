// TrainRetentionModel as a user runs it, on identification folders written here: two runs of one
// gradient (the second later and slower), a third that shares too few peptides to be aligned, and a
// folder whose engine gave no retention times.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/Text.h"
#include "results/RetentionModelFiles.h"
#include "results/RetentionTimes.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// 40 proteins of four peptides; run A's time a sum over the residues, run B's 1.2 t + 3, run C sees
// five peptides only.
void WriteFolder(const std::string& strDir)
{
    static const std::string kResidues = "ACDEFGHILMNPQSTVWY";
    static const double kCoefficient[] = {2.0, 2.6,  0.2, 1.1, 8.1,  -0.2, -2.1, 7.4, 8.1,
                                          5.5, -0.6, 2.0, 0.0, -0.2, 0.6,  5.0,  8.8, 4.5};
    unsigned iState = 777;
    const auto fnNext = [&iState]() {
        iState = iState * 1103515245u + 12345u;
        return (iState >> 16) & 0x7fffu;
    };
    fs::create_directories(strDir);
    std::vector<CRetentionObservation> vRows;
    std::string strPeptides = "Sequence\tProteins\n";
    for (int p = 0; p < 40; ++p) {
        for (int k = 0; k < 4; ++k) {
            std::string strPeptide;
            double dMinutes = 10.0;
            const int iLength = 7 + static_cast<int>(fnNext() % 9);
            for (int i = 0; i < iLength; ++i) {
                const size_t a = fnNext() % kResidues.size();
                strPeptide += kResidues[a];
                dMinutes += kCoefficient[a];
            }
            strPeptide += 'K';
            strPeptides += strPeptide + "\tPROT" + std::to_string(p) + "\n";
            CRetentionObservation row;
            row.m_strSequence = strPeptide;
            row.m_iCharge = 2;
            row.m_strRun = "A";
            row.m_dRetentionTime = dMinutes;
            vRows.push_back(row);
            row.m_strRun = "B";
            row.m_dRetentionTime = 1.2 * dMinutes + 3.0;
            vRows.push_back(row);
            if (p < 5 && k == 0) {
                row.m_strRun = "C";
                vRows.push_back(row);
            }
        }
    }
    std::ofstream ofs(strDir + "/" + kRetentionTimesFileName);
    WriteRetentionTimes(ofs, vRows);
    WriteFile(strDir + "/peptides.txt", strPeptides);
}

} // namespace

TEST(TrainRetentionModelTool, LearnsFromAlignedRunsAndNamesTheRunItLeavesOut)
{
    CTempDir dir;
    WriteFolder(dir.File("ident"));
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    const CRunResult result =
        RunCommand(ToolPath("TrainRetentionModel"), {"ident", "-o", "model", "--rounds", "40", "--threads", "1"}, dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    EXPECT_EQ(result.m_strStdout, "");
    EXPECT_NE(result.m_strStderr.find("Warning:\tRun C shares 5 peptides with the reference run A (fewer than 20)"),
              std::string::npos)
        << result.m_strStderr;
    EXPECT_NE(result.m_strStderr.find("mean absolute error"), std::string::npos);
    EXPECT_NE(result.m_strStderr.find("delta t95"), std::string::npos);

    const nlohmann::json model = nlohmann::json::parse(ReadFile(dir.File("model/RetentionModel.json")));
    EXPECT_EQ(model["runs"], nlohmann::json({"A", "B"}));
    EXPECT_EQ(model["runs_left_out"][0]["run"], "C");
    EXPECT_TRUE(model["calculator_features"].get<bool>());
    // Run A is the reference: the times span its 160 peptides' times, and a peptide's observed time
    // is A's own (B maps onto it exactly).
    EXPECT_EQ(model["observed"].size(), 160u);
    const nlohmann::json metrics = nlohmann::json::parse(ReadFile(dir.File("model/RetentionModelMetrics.json")));
    EXPECT_EQ(metrics["protein_groups"], 40);
    EXPECT_EQ(metrics["runs_left_out"], nlohmann::json({"C"}));
    for (const char* pWho : {"model", "baseline"}) {
        EXPECT_EQ(metrics[pWho]["peptides"], 160) << pWho;
        EXPECT_NEAR(metrics[pWho]["delta_t95_share"].get<double>(),
                    metrics[pWho]["delta_t95_minutes"].get<double>() / metrics["gradient_minutes"].get<double>(), 1e-12);
    }
    // Run A's times are the baseline's own coefficient sums plus 10 minutes, which the model's
    // linear term fits as well.
    EXPECT_LT(metrics["baseline"]["mean_absolute_error_minutes"].get<double>(), 1e-6);
    EXPECT_LT(metrics["model"]["mean_absolute_error_share"].get<double>(), 0.025);
    std::ifstream ifs(dir.File("model/RetentionPredictions.txt"));
    const std::vector<CRetentionPrediction> vRows = ReadRetentionPredictions(ifs, "RetentionPredictions.txt");
    EXPECT_EQ(vRows.size(), 160u);
}

TEST(TrainRetentionModelTool, RefusalsNameWhatIsMissing)
{
    CTempDir dir;
    WriteFolder(dir.File("ident"));
    fs::create_directories(dir.File("noTimes"));
    WriteFile(dir.File("noTimes/peptides.txt"), "Sequence\tProteins\nPEPK\tP1\n");
    fs::create_directories(dir.File("few"));
    WriteFile(dir.File("few/retentionTimes.txt"),
              std::string(kRetentionTimesHeader) + "\nPEPK\t\t2\tA\t10.5\t\nAAAK\t\t2\tA\t11\t\n");
    WriteFile(dir.File("bad.txt"), std::string(kRetentionTimesHeader) + "\nPEPK\t\t2\tA\tten\t\n");
    struct CCase {
        std::vector<std::string> m_vArgs;
        std::string m_strExpected;
    };
    const std::vector<CCase> vCases = {
        {{"noTimes"}, "Error:\tCannot open noTimes/retentionTimes.txt"},
        {{"ident", "--features", "all"}, "aaindex.ini is in none of the working directory, "},
        {{"few", "--features", "sequence"}, "Only 2 peptides with a retention time remain"},
        {{"bad.txt", "--features", "sequence"}, "bad.txt line 2: the retention time \"ten\" is not a number"},
        {{"ident", "--folds", "1"}, "--folds: 1 is below 2"},
    };
    // A copy of the tool outside the build folder and any prefix, with ORVAN_DATA naming a folder
    // without the data: the shipped aaindex.ini is nowhere it looks.
    fs::create_directories(dir.File("loose"));
    fs::copy_file(ToolPath("TrainRetentionModel"), dir.File("loose/TrainRetentionModel"));
    for (const CCase& testCase : vCases) {
        const CRunResult result =
            RunCommand(dir.File("loose/TrainRetentionModel"), testCase.m_vArgs, dir.Str(), {"ORVAN_DATA=" + dir.Str()});
        EXPECT_NE(result.m_iStatus, 0) << testCase.m_vArgs[0];
        EXPECT_NE(result.m_strStderr.find(testCase.m_strExpected), std::string::npos) << result.m_strStderr;
        EXPECT_FALSE(fs::exists(dir.File(kRetentionModelFileName)));
    }
    const CRunResult help = RunCommand(ToolPath("TrainRetentionModel"), {"--help"}, dir.Str());
    EXPECT_EQ(help.m_iStatus, 0);
    EXPECT_NE(help.m_strStdout.find("-o,--output DIR"), std::string::npos) << help.m_strStdout;
    EXPECT_NE(help.m_strStdout.find("--gradient-length MINUTES"), std::string::npos);
}
