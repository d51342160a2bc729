// The small shared pieces several stages rely on: the seeded shuffle, ranks within a group, the
// logistic regression trainer and the lookup of the installed data files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/InstalledData.h"
#include "common/LogisticRegression.h"
#include "common/SeededShuffle.h"
#include "common/WithinKeyRanks.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {

// An engine that hands out the numbers it was given, in order, and counts the calls.
class CScriptedEngine {
public:
    explicit CScriptedEngine(std::vector<unsigned long> vNumbers) : m_vNumbers(std::move(vNumbers)) {}
    unsigned long operator()() { return m_vNumbers.at(m_iCalls++); }
    size_t Calls() const { return m_iCalls; }

private:
    std::vector<unsigned long> m_vNumbers;
    size_t m_iCalls = 0;
};

} // namespace

TEST(SeededShuffle, EachStepSwapsOneDrawnItemIntoTheNextPlace)
{
    struct Case {
        const char* pName;
        std::string strItems;
        EShuffleEnd eEnd;
        size_t iPlaces;
        std::vector<unsigned long> vNumbers;
        std::string strExpected;
        size_t iCalls;
    };
    constexpr size_t kAll = static_cast<size_t>(-1);
    const Case aCases[] = {
        // abcd: 5 % 4 = 1 swaps places 3 and 1 (adcb), 1 % 3 = 1 swaps 2 and 1 (acdb), 0 % 2 = 0
        // swaps 1 and 0 (cadb); the last item left takes no draw.
        {"back, whole list", "abcd", EShuffleEnd::Back, kAll, {5, 1, 0}, "cadb", 3},
        // abcd: 5 % 4 = 1 swaps places 0 and 1 (bacd), 1 % 3 = 1 swaps 1 and 2 (bcad), 0 % 2 = 0 keeps.
        {"front, whole list", "abcd", EShuffleEnd::Front, kAll, {5, 1, 0}, "bcad", 3},
        // A sample of one: 6 % 4 = 2 brings c to the front; one draw only.
        {"front, one place", "abcd", EShuffleEnd::Front, 1, {6}, "cbad", 1},
        // 4 % 4 = 0 swaps places 3 and 0 (dbca), 1 % 3 = 1 swaps 2 and 1 (dcba); then it stops.
        {"back, two places", "abcd", EShuffleEnd::Back, 2, {4, 1}, "dcba", 2},
        {"empty", "", EShuffleEnd::Back, kAll, {}, "", 0},
        {"one item", "a", EShuffleEnd::Front, kAll, {}, "a", 0},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        std::vector<char> vItems(c.strItems.begin(), c.strItems.end());
        CScriptedEngine engine(c.vNumbers);
        SeededShuffle(engine, vItems, c.eEnd, c.iPlaces);
        EXPECT_EQ(std::string(vItems.begin(), vItems.end()), c.strExpected);
        EXPECT_EQ(engine.Calls(), c.iCalls);
    }
}

TEST(RanksWithinKeys, BestScoreFirstAndTiesInRowOrder)
{
    // P holds rows 0 (0.5), 2 (0.7) and 3 (0.5): row 2 first, then the tied rows 0 and 3 in row order.
    // Q holds rows 1 (0.9) and 4 (0.1).
    EXPECT_EQ(
        RanksWithinKeys(std::vector<std::string>{"P", "Q", "P", "P", "Q"}, std::vector<double>{0.5, 0.9, 0.7, 0.5, 0.1}),
        (std::vector<int>{2, 1, 1, 3, 2}));
    // Numbered keys rank the same way; a key's rows need not be next to each other.
    EXPECT_EQ(RanksWithinKeys(std::vector<int>{3, 1, 3}, std::vector<double>{1.0, 3.0, 2.0}), (std::vector<int>{2, 1, 1}));
    EXPECT_TRUE(RanksWithinKeys(std::vector<int>{}, std::vector<double>{}).empty());
}

TEST(TrainLogisticRegression, WeightsFavourThePositiveClassWhicheverRowComesFirst)
{
    // Two rows, x = +1 positive and x = -1 negative, with the bias feature. By symmetry the bias is 0
    // and w minimises 0.5 w^2 + 2 C log(1 + exp(-w)): w = 2C / (1 + exp(w)), about 0.6749 for C = 1.
    for (const bool bPositiveFirst : {true, false}) {
        SCOPED_TRACE(bPositiveFirst ? "positive row first" : "negative row first");
        CLogisticRows rows(1);
        for (const bool bPositive : {bPositiveFirst, !bPositiveFirst}) {
            rows.AddValue(0, bPositive ? 1.0 : -1.0);
            rows.EndRow(bPositive);
        }
        CLogisticSettings settings;
        settings.m_dCost = 1.0;
        settings.m_dTolerance = 1e-8;
        CLogisticWeights weights;
        std::string strError;
        ASSERT_TRUE(TrainLogisticRegression(rows, settings, weights, strError)) << strError;
        ASSERT_EQ(weights.m_vWeights.size(), 1u);
        EXPECT_NEAR(weights.m_vWeights[0], 0.6749, 1e-3);
        EXPECT_NEAR(weights.m_dBias, 0.0, 1e-6);
    }
}

TEST(TrainLogisticRegression, ACostThatIsNotPositiveIsRefused)
{
    CLogisticRows rows(1);
    rows.AddValue(0, 1.0);
    rows.EndRow(true);
    rows.EndRow(false);
    CLogisticSettings settings;
    settings.m_dCost = 0.0;
    CLogisticWeights weights;
    std::string strError;
    EXPECT_FALSE(TrainLogisticRegression(rows, settings, weights, strError));
    EXPECT_NE(strError.find("LIBLINEAR refused"), std::string::npos) << strError;
}

TEST(FindDataFile, TheDataFolderBesideTheProgramsBinFolder)
{
    namespace fs = std::filesystem;
    CTempDir dir;
    const fs::path data = dir.Path() / "prefix" / "share" / "ConstructOrvanSeparateTrainSet";
    fs::create_directories(data);
    fs::create_directories(dir.Path() / "prefix" / "bin");
    WriteFile((data / "shipped-table.tsv").string(), "x\n");
    const std::string strProgram = (dir.Path() / "prefix" / "bin" / "Tool").string();
    EXPECT_EQ(fs::path(FindDataFile(strProgram, "shipped-table.tsv")), fs::weakly_canonical(data / "shipped-table.tsv"));
    // A file that is nowhere: empty, not a made-up path.
    EXPECT_EQ(FindDataFile(strProgram, "no-such-table.tsv"), "");
    // The places searched after the working directory: beside the program first, and nothing of
    // the prefix the build was configured with.
    const std::vector<std::string> vPaths = InstalledDataPaths(strProgram, "shipped-table.tsv");
    ASSERT_EQ(vPaths.size(), 1u);
    EXPECT_EQ(fs::path(vPaths[0]), fs::weakly_canonical(data / "shipped-table.tsv"));
}

// Sets an environment variable for one scope, and puts back what was there.
class CScopedEnvironment {
public:
    CScopedEnvironment(const char* pName, const char* pValue) : m_strName(pName)
    {
        const char* pOld = std::getenv(pName);
        m_bHadValue = pOld != nullptr;
        m_strOld = m_bHadValue ? pOld : "";
        if (pValue == nullptr) {
            ::unsetenv(pName);
        } else {
            ::setenv(pName, pValue, 1);
        }
    }
    ~CScopedEnvironment()
    {
        if (m_bHadValue) {
            ::setenv(m_strName.c_str(), m_strOld.c_str(), 1);
        } else {
            ::unsetenv(m_strName.c_str());
        }
    }

private:
    std::string m_strName;
    std::string m_strOld;
    bool m_bHadValue = false;
};

TEST(FindDataFile, OrvanDataAfterTheProgramsOwnDataFolder)
{
    namespace fs = std::filesystem;
    CTempDir dir;
    const fs::path installed = dir.Path() / "prefix" / "share" / "ConstructOrvanSeparateTrainSet";
    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directories(installed);
    fs::create_directories(elsewhere);
    fs::create_directories(dir.Path() / "prefix" / "bin");
    WriteFile((installed / "both.tsv").string(), "installed\n");
    WriteFile((elsewhere / "both.tsv").string(), "elsewhere\n");
    WriteFile((elsewhere / "only-there.tsv").string(), "elsewhere\n");
    const std::string strInstalled = (dir.Path() / "prefix" / "bin" / "Tool").string();
    const std::string strLoose = (dir.Path() / "loose" / "Tool").string();
    {
        const CScopedEnvironment environment("ORVAN_DATA", elsewhere.string().c_str());
        const struct {
            const std::string& strProgram;
            const char* pName;
            fs::path expected; // empty: found nowhere
        } aCases[] = {
            {strInstalled, "both.tsv", installed / "both.tsv"}, // the program's own data first
            {strInstalled, "only-there.tsv", elsewhere / "only-there.tsv"},
            {strLoose, "both.tsv", elsewhere / "both.tsv"}, // a copy outside any prefix
            {strLoose, "nowhere.tsv", fs::path()},
        };
        for (const auto& c : aCases) {
            const std::string strFound = FindDataFile(c.strProgram, c.pName);
            EXPECT_EQ(strFound.empty() ? fs::path() : fs::weakly_canonical(strFound),
                      c.expected.empty() ? fs::path() : fs::weakly_canonical(c.expected))
                << c.strProgram << " " << c.pName;
        }
        // The run keeps its parameter file as its only configuration: without the tools' choice of
        // the environment, ORVAN_DATA is not a place.
        for (const std::string& strPath : InstalledDataPaths(strLoose, "both.tsv")) {
            EXPECT_EQ(strPath.find(elsewhere.string()), std::string::npos) << strPath;
        }
        EXPECT_NE(DataSearchText(strLoose, "x.tsv").find(elsewhere.string()), std::string::npos);
    }
    {
        const CScopedEnvironment environment("ORVAN_DATA", nullptr);
        EXPECT_EQ(FindDataFile(strLoose, "both.tsv"), "");
        const std::string strSearched = DataSearchText(strLoose, "x.tsv");
        EXPECT_EQ(strSearched.rfind("the working directory, ", 0), 0u) << strSearched;
        EXPECT_NE(strSearched.find(" (ORVAN_DATA is not set)"), std::string::npos) << strSearched;
        const CScopedEnvironment empty("ORVAN_DATA", "");
        EXPECT_EQ(FindDataFile(strLoose, "both.tsv"), "");
    }
}

TEST(FindDataFile, TheCheckoutsDataForAProgramInItsBuildFolder)
{
    namespace fs = std::filesystem;
    const CScopedEnvironment environment("ORVAN_DATA", nullptr);
    // A program of this build folder finds the shipped files in the checkout it was built from.
    const std::string strBuilt = (fs::path(ORVAN_TOOLS_DIR) / "PredictDetectability").string();
    EXPECT_EQ(fs::weakly_canonical(FindDataFile(strBuilt, "ResidueMasses.tsv")),
              fs::weakly_canonical(fs::path(ORVAN_SOURCE_DIR) / "data" / "ResidueMasses.tsv"));
    // A bare name, as argv[0] of a program found through PATH, is the running program (this test,
    // which lies in the build folder too), not a file of the working directory.
    EXPECT_EQ(fs::weakly_canonical(FindDataFile("PredictDetectability", "ResidueMasses.tsv")),
              fs::weakly_canonical(fs::path(ORVAN_SOURCE_DIR) / "data" / "ResidueMasses.tsv"));
    EXPECT_EQ(FindDataFile("PredictDetectability", "ResidueMasses.tsv"), FindDataFile("", "ResidueMasses.tsv"));
    // The same program copied anywhere else does not.
    CTempDir dir;
    EXPECT_EQ(FindDataFile((dir.Path() / "PredictDetectability").string(), "ResidueMasses.tsv"), "");
}
