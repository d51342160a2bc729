// Graded relevance: the grades of identified peptides from their spectral counts, and that the grades
// (not the labels) are what a ranking objective learns, row for row.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "detectability/model/CrossValidation.h"
#include "detectability/model/GradedRelevance.h"

namespace {

// A run of iProteins proteins with four digested peptides each: peptide j has the value j in column
// 10; peptides 0 and 1 are identified (also the run's training rows), 2 and 3 are not.
CDetectabilityRun FourPeptideRun(const std::string& strName, int iProteins)
{
    CDetectabilityRun run;
    run.m_strDirectory = strName;
    for (int p = 0; p < iProteins; ++p) {
        const std::string strProtein = "P" + std::to_string(p);
        for (int j = 0; j < 4; ++j) {
            const std::string strPeptide = strProtein + "PEP" + std::to_string(j) + "K";
            std::vector<float> vRow(CFeatureMatrix::kColumnNum, 0.0f);
            vRow[10] = static_cast<float>(j);
            vRow[CFeatureMatrix::kCleavageColumn] = 0.5f;
            run.m_testRows.m_vValues.insert(run.m_testRows.m_vValues.end(), vRow.begin(), vRow.end());
            run.m_vTestLabels.push_back(j < 2 ? 1 : 0);
            run.m_vTestPeptides.push_back(strPeptide);
            run.m_vTestProteins.push_back(strProtein);
            run.m_trainRows.m_vValues.insert(run.m_trainRows.m_vValues.end(), vRow.begin(), vRow.end());
            run.m_vTrainLabels.push_back(j < 2 ? 1 : 0);
            run.m_vTrainPeptides.push_back(strPeptide);
            run.m_vTrainProteins.push_back(strProtein);
            run.m_vTrainLinkedProteins.push_back("");
        }
    }
    return run;
}

} // namespace

TEST(GradedRelevance, GradesDoubleTheirCountBandsUpToTheHighest)
{
    // 1 + floor(log2(count)), at most 5: 1 | 2-3 | 4-7 | 8-15 | 16 and more. Not identified is 0 even
    // with a count; identified without one (0) is still seen: 1.
    const struct {
        bool bIdentified;
        int iCount;
        int iGrade;
    } aCases[] = {{false, 0, 0}, {false, 9, 0}, {true, 0, 1},  {true, 1, 1},   {true, 2, 2},
                  {true, 3, 2},  {true, 4, 3},  {true, 7, 3},  {true, 8, 4},   {true, 15, 4},
                  {true, 16, 5}, {true, 31, 5}, {true, 32, 5}, {true, 100000, 5}, {true, -3, 1}};
    for (const auto& c : aCases) {
        EXPECT_EQ(RelevanceGrade(c.bIdentified, c.iCount), c.iGrade) << c.bIdentified << " " << c.iCount;
    }
}

TEST(GradedRelevance, EachRowTakesTheCountOfItsOwnRun)
{
    // A hand-made table over two runs. AAK is seen 5 times in run 0 (grade 3) and once in run 1
    // (grade 1); CCK is identified in run 0 but has no count of its own (a shared peptide): grade 1;
    // DDK has a count in run 1 yet is not identified there (another protein's peptide): 0; EEK,
    // identified 20 times in run 1, is capped at 5; FFK is not identified anywhere: 0.
    const std::vector<std::unordered_map<std::string, int>> vRunCounts = {{{"AAK", 5}, {"BBK", 2}},
                                                                          {{"AAK", 1}, {"DDK", 12}, {"EEK", 20}}};
    const std::vector<std::string> vPeptides = {"AAK", "BBK", "CCK", "FFK", "AAK", "DDK", "EEK", "FFK"};
    const std::vector<unsigned char> vLabels = {1, 1, 1, 0, 1, 0, 1, 0};
    const std::vector<int> vRuns = {0, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<unsigned char> vExpected = {3, 2, 1, 0, 1, 0, 5, 0};
    EXPECT_EQ(RelevanceGrades(vPeptides, vLabels, vRuns, vRunCounts), vExpected);
}

TEST(GradedRelevance, TheLearnerGetsEachRowsGradeAndTheFiguresKeepTheLabels)
{
    // Two runs, the same accessions: the rows are sorted by query and, with a draw, sampled, so a
    // grade taken by position instead of by row would land on another peptide. Grades here are
    // peptide j of protein p in run r: (p + j + r) % 6 for the identified ones, so that neighbours differ.
    std::vector<CDetectabilityRun> vRuns = {FourPeptideRun("A", 6), FourPeptideRun("B", 6)};
    CPooledRuns pooled = PoolRuns(vRuns);
    std::vector<std::unordered_map<std::string, int>> vRunCounts(2);
    for (int r = 0; r < 2; ++r) {
        for (int p = 0; p < 6; ++p) {
            for (int j = 0; j < 2; ++j) {
                vRunCounts[r]["P" + std::to_string(p) + "PEP" + std::to_string(j) + "K"] = 1 << ((p + j + r) % 6);
            }
        }
    }
    SetRelevanceGrades(pooled, vRunCounts);
    const std::vector<bool> vAll(pooled.m_iGroupNum, true);
    for (const ETrainingSet set : {ETrainingSet::Digest, ETrainingSet::Run}) {
        for (const size_t iMaxRows : {size_t(0), size_t(20)}) {
            const bool bRun = set == ETrainingSet::Run;
            CFeatureMatrix rows;
            std::vector<unsigned char> vLabels;
            std::vector<int> vGroups;
            std::vector<size_t> vRows;
            std::vector<int> vQueries;
            std::vector<unsigned char> vGrades;
            SelectTrainingRows(pooled, set, vAll, rows, vLabels, vGroups, iMaxRows, 5, &vRows, &vQueries, &vGrades);
            ASSERT_EQ(vGrades.size(), vRows.size());
            for (size_t k = 0; k < vRows.size(); ++k) {
                const size_t i = vRows[k];
                const std::string& strPeptide = bRun ? pooled.m_vTrainPeptides[i] : pooled.m_vTestPeptides[i];
                const int iRun = bRun ? pooled.m_vTrainRuns[i] : pooled.m_vTestRuns[i];
                const int p = strPeptide[1] - '0';
                const int j = strPeptide[5] - '0';
                const int iGrade = j < 2 ? 1 + (p + j + iRun) % 6 : 0;
                EXPECT_EQ(vGrades[k], iGrade > 5 ? 5 : iGrade) << strPeptide << " of run " << iRun;
                EXPECT_EQ(vLabels[k], j < 2 ? 1 : 0) << strPeptide;
            }
        }
    }
    // Without grades the learner gets none (it learns the labels).
    std::vector<CDetectabilityRun> vPlainRuns = {FourPeptideRun("A", 3)};
    const CPooledRuns plain = PoolRuns(vPlainRuns);
    CFeatureMatrix rows;
    std::vector<unsigned char> vLabels;
    std::vector<int> vGroups;
    std::vector<unsigned char> vGrades = {9};
    SelectTrainingRows(plain, ETrainingSet::Digest, std::vector<bool>(plain.m_iGroupNum, true), rows, vLabels, vGroups, 0,
                       0, nullptr, nullptr, &vGrades);
    EXPECT_TRUE(vGrades.empty());
}

TEST(GradedRelevance, ARankingModelOfGradesPutsTheMoreOftenSeenPeptideFirst)
{
    // In every protein peptides 0 and 1 are identified, peptide 0 (column 10 = 0) by 8 spectra
    // (grade 4), peptide 1 (column 10 = 1) by one (grade 1). Identified or not cannot tell them apart;
    // the grades can: the graded model scores peptide 0 above peptide 1 in every protein, the binary
    // one gives them one score.
    std::vector<CDetectabilityRun> vRuns = {FourPeptideRun("A", 20)};
    CPooledRuns pooled = PoolRuns(vRuns);
    CTrainOptions options;
    options.m_boost.m_strObjective = "rank:pairwise";
    options.m_boost.m_iThreads = 1;
    options.m_boost.m_dColumnSample = 1.0;
    options.m_boost.m_dSubsample = 1.0;
    const std::vector<bool> vAll(pooled.m_iGroupNum, true);
    const CDetectabilityModel binary = FitModel(pooled, options, vAll, options.m_boost);
    std::vector<std::unordered_map<std::string, int>> vRunCounts(1);
    for (int p = 0; p < 20; ++p) {
        vRunCounts[0]["P" + std::to_string(p) + "PEP0K"] = 8;
        vRunCounts[0]["P" + std::to_string(p) + "PEP1K"] = 1;
    }
    SetRelevanceGrades(pooled, vRunCounts);
    const CDetectabilityModel graded = FitModel(pooled, options, vAll, options.m_boost);
    const std::vector<double> vBinary = binary.Predict(pooled.m_testRows);
    const std::vector<double> vGraded = graded.Predict(pooled.m_testRows);
    for (size_t i = 0; i < pooled.m_vTestPeptides.size(); i += 4) {
        EXPECT_GT(vGraded[i], vGraded[i + 1]) << pooled.m_vTestPeptides[i];
        EXPECT_GT(vGraded[i + 1], vGraded[i + 2]) << pooled.m_vTestPeptides[i];
        EXPECT_DOUBLE_EQ(vBinary[i], vBinary[i + 1]) << pooled.m_vTestPeptides[i];
        EXPECT_GT(vBinary[i + 1], vBinary[i + 2]) << pooled.m_vTestPeptides[i];
    }
}
