// The detectability figures by protein abundance: where a run's inputs are found from its result
// directory, how the dropped proteins join the pooled runs (a protein kept elsewhere, or sharing a
// sequence with a kept one, goes with that protein's fold), that each is scored out of fold and
// measured per protein within its run, and the report's table of the two sides.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "detectability/model/CrossValidation.h"
#include "detectability/model/DroppedProteins.h"
#include "detectability/model/TrainingRecord.h"
#include "report/QcReport.h"
#include "tests/TestSupport.h"
#include "input/Protein.h"

using namespace testsupport;

namespace {

// Four digested peptides per protein: column 10 holds the peptide's place j (the signal: j < 2 are
// identified), the last column the cleavage probability.
void AddProteinRows(CFeatureMatrix& rows, const std::vector<double>& vCleavage)
{
    for (size_t j = 0; j < vCleavage.size(); ++j) {
        std::vector<float> vRow(CFeatureMatrix::kColumnNum, 0.0f);
        vRow[0] = 8.0f;
        vRow[10] = static_cast<float>(j);
        vRow[CFeatureMatrix::kCleavageColumn] = static_cast<float>(vCleavage[j]);
        rows.m_vValues.insert(rows.m_vValues.end(), vRow.begin(), vRow.end());
    }
}

CDetectabilityRun KeptRun(const std::vector<std::string>& vProteins)
{
    CDetectabilityRun run;
    run.m_strDirectory = "kept";
    for (const std::string& strProtein : vProteins) {
        AddProteinRows(run.m_testRows, {0.5, 0.5, 0.5, 0.5});
        AddProteinRows(run.m_trainRows, {0.5, 0.5, 0.5, 0.5});
        for (int j = 0; j < 4; ++j) {
            const std::string strPeptide = strProtein + "PEP" + std::to_string(j) + "K";
            for (auto* pRun : {&run.m_vTestLabels, &run.m_vTrainLabels}) {
                pRun->push_back(j < 2 ? 1 : 0);
            }
            run.m_vTestPeptides.push_back(strPeptide);
            run.m_vTestProteins.push_back(strProtein);
            run.m_vTrainPeptides.push_back(strPeptide);
            run.m_vTrainProteins.push_back(strProtein);
            run.m_vTrainLinkedProteins.push_back("");
        }
    }
    return run;
}

// One dropped protein's four peptides, identified where j < 2, with the given cleavage probabilities.
void AddDropped(CDroppedProteinRows& dropped, const std::string& strProtein, const std::vector<std::string>& vPeptides,
                const std::vector<double>& vCleavage)
{
    AddProteinRows(dropped.m_rows, vCleavage);
    for (size_t j = 0; j < vPeptides.size(); ++j) {
        dropped.m_vLabels.push_back(j < 2 ? 1 : 0);
        dropped.m_vPeptides.push_back(vPeptides[j]);
        dropped.m_vProteins.push_back(strProtein);
    }
}

} // namespace

TEST(DroppedProteins, StartDirectoryFromTheRecordedResultPath)
{
    struct CCase {
        const char* m_pResultDirectory;
        const char* m_pRecorded;
        const char* m_pStart;
    };
    for (const CCase& c : {CCase{"out/r1/result", "result", "out/r1"}, CCase{"out/r1/result/", "result", "out/r1"},
                           CCase{"out/r1/result", "./result", "out/r1"}, CCase{"a/b/res/x", "res/x", "a/b"},
                           CCase{"/data/run/result", "result", "/data/run"}, CCase{"result", "result", ""},
                           // Not the recorded path at the end, or an absolute one: the current directory.
                           CCase{"out/r1/other", "result", ""}, CCase{"out/r1/result", "/abs/result", ""}}) {
        EXPECT_EQ(RunStartDirectory(c.m_pResultDirectory, c.m_pRecorded), c.m_pStart)
            << c.m_pResultDirectory << " recorded as " << c.m_pRecorded;
    }
}

TEST(DroppedProteins, ManyAreSampledEvenlyInTheirOrder)
{
    struct CCase {
        int m_iProteins;
        std::size_t m_iMax;
        std::vector<std::string> m_vKept;
    };
    for (const CCase& c : {CCase{10, 4, {"P0", "P2", "P5", "P7"}}, CCase{3, 4, {"P0", "P1", "P2"}},
                           CCase{3, 3, {"P0", "P1", "P2"}}, CCase{3, 0, {"P0", "P1", "P2"}}}) {
        std::vector<CProtein> vProteins(static_cast<size_t>(c.m_iProteins));
        for (int i = 0; i < c.m_iProteins; ++i) {
            vProteins[static_cast<size_t>(i)].m_strProteinName = "P" + std::to_string(i);
        }
        SpreadSample(vProteins, c.m_iMax);
        std::vector<std::string> vNames;
        for (const CProtein& protein : vProteins) {
            vNames.push_back(protein.m_strProteinName);
        }
        EXPECT_EQ(vNames, c.m_vKept) << c.m_iProteins << " proteins, at most " << c.m_iMax;
    }
}

TEST(DroppedProteins, EachIsScoredOutOfFoldAndMeasuredWithinItsRun)
{
    std::vector<std::string> vKept;
    for (int i = 0; i < 8; ++i) {
        vKept.push_back("P" + std::to_string(i));
    }
    std::vector<CDetectabilityRun> vRuns = {KeptRun(vKept)};
    CPooledRuns pooled = PoolRuns(vRuns);
    // First run's dropped proteins: P3 (kept in another run: same accession), Q1 (shares P5's first
    // peptide), Q2 (shares nothing). Second run: Q2 again, a protein of its own run.
    CDroppedProteinRows first;
    AddDropped(first, "P3", {"XAK", "XBK", "XCK", "XDK"}, {0.5, 0.5, 0.5, 0.5});
    AddDropped(first, "Q1", {"P5PEP0K", "YBK", "YCK", "YDK"}, {0.2, 0.3, 0.9, 0.1});
    AddDropped(first, "Q2", {"ZAK", "ZBK", "ZCK", "ZDK"}, {0.9, 0.3, 0.2, 0.1});
    AddDroppedProteins(pooled, std::move(first));
    CDroppedProteinRows second;
    AddDropped(second, "Q2", {"ZAK", "ZBK", "ZCK", "ZDK"}, {0.9, 0.3, 0.2, 0.1});
    AddDroppedProteins(pooled, std::move(second));

    const int iP3 = pooled.m_vTestGroups[3 * 4];
    const int iP5 = pooled.m_vTestGroups[5 * 4];
    const std::vector<int> vExpectedGroups = {iP3, iP3, iP3, iP3, iP5, iP5, iP5, iP5, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(pooled.m_vDroppedGroups, vExpectedGroups);
    EXPECT_EQ(pooled.m_iDroppedQueryNum, 4u);
    EXPECT_EQ(pooled.m_vDroppedQueries, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));

    CTrainOptions options;
    options.m_iFolds = 4;
    options.m_boost.m_iRounds = 5;
    options.m_iThreads = 1;
    const CCrossValidationResult result = CrossValidate(pooled, options);
    // A protein the kept set holds goes with its fold: that fold's model never learnt it.
    const std::vector<int> vFolds = DroppedRowFolds(pooled, result.m_vFoldOfGroup, options.m_iFolds);
    EXPECT_EQ(vFolds[0], result.m_vFoldOfGroup[static_cast<size_t>(iP3)]);
    EXPECT_EQ(vFolds[4], result.m_vFoldOfGroup[static_cast<size_t>(iP5)]);
    EXPECT_EQ(vFolds[8], 2); // query 2 dealt round the four folds
    EXPECT_EQ(vFolds[12], 3);

    // Cleavage baseline, per dropped protein within its run: P3 ties all four (one of two identified
    // first: 1/2), Q1's best is not identified (0), Q2's is, in both runs (1): top-1 (1/2 + 0 + 1 + 1) / 4.
    EXPECT_DOUBLE_EQ(result.m_droppedPooled.m_cleavage.m_dTop1HitRate, 2.5 / 4.0);
    // Every model learnt that a low column 10 is identified; a dropped row left unscored would tie.
    EXPECT_DOUBLE_EQ(result.m_droppedPooled.m_model.m_dTop1HitRate, 1.0);
    EXPECT_DOUBLE_EQ(result.m_droppedPooled.m_model.m_dTop3Precision, 2.0 / 3.0);
    EXPECT_EQ(ProteinsWithIdentified(pooled.m_vDroppedLabels, pooled.m_vDroppedQueries, pooled.m_iDroppedQueryNum), 4u);
}

TEST(DroppedProteins, TheReportShowsBothSidesBesideTheirBaselines)
{
    struct CCase {
        const char* m_pName;
        const char* m_pMetrics;
        bool m_bTable;
    };
    const std::string strSide = R"({"model": {"roc_auc": 0.9, "top1_hit_rate": 0.8},
                                    "length": {"roc_auc": 0.7}, "cleavage_probability": {"roc_auc": 0.85},
                                    "proteins": 12, "peptides": 400})";
    for (const CCase& c : {CCase{"with dropped proteins", nullptr, true},
                           CCase{"kept proteins only", R"({"model": {"roc_auc": 0.9}})", false}}) {
        SCOPED_TRACE(c.m_pName);
        CTempDir dir;
        WriteFile(dir.File("DetectabilityModelMetrics.json"),
                  c.m_pMetrics != nullptr
                      ? std::string(c.m_pMetrics)
                      : R"({"model": {"roc_auc": 0.9}, "by_abundance": {"kept": )" + strSide + R"(, "dropped": )" +
                            std::string(strSide).replace(strSide.find("0.8"), 3, "0.4") + "}}");
        CRecordingReporter reporter;
        WriteDetectabilityModelQcFiles(dir.Str(), reporter);
        EXPECT_EQ(reporter.DiagnosticText(), "");
        const bool bWritten = std::filesystem::exists(dir.File("orvan_detectability_abundance_mqc.json"));
        ASSERT_EQ(bWritten, c.m_bTable);
        if (!bWritten) {
            continue;
        }
        const nlohmann::json table = nlohmann::json::parse(ReadFile(dir.File("orvan_detectability_abundance_mqc.json")));
        const nlohmann::json& data = table["data"];
        EXPECT_EQ(data.size(), 6u) << data.dump();
        EXPECT_EQ(data["Kept: detectability model"]["top1_hit_rate"], 0.8);
        EXPECT_EQ(data["Dropped: detectability model"]["top1_hit_rate"], 0.4);
        EXPECT_EQ(data["Dropped: cleavage probability"]["roc_auc"], 0.85);
        EXPECT_EQ(data["Dropped: peptide length"]["proteins"], 12);
    }
}
