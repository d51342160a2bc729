// The small shared pieces several stages rely on: the seeded shuffle, ranks within a group, the
// logistic regression trainer and the lookup of the installed data files.
#include <gtest/gtest.h>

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
    // The places searched after the working directory: beside the program first.
    const std::vector<std::string> vPaths = InstalledDataPaths(strProgram, "shipped-table.tsv");
    ASSERT_GE(vPaths.size(), 2u);
    EXPECT_EQ(fs::path(vPaths[0]), fs::weakly_canonical(data / "shipped-table.tsv"));
}
