// Detectability settings and the choice of high and low detectability peptides.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "detectability/DetectabilityPredictor.h"
#include "tests/StreamedTables.h"
#include "tests/TestSupport.h"
#include "tests/RecordBuilders.h"

using namespace testsupport;

namespace {

// Reduces a list to its sequences in list order, so one EXPECT_EQ checks which peptides were taken
// and in what order, and a failure prints readable names.
std::vector<std::string> Sequences(const std::vector<CPeptide>& vPeptides)
{
    std::vector<std::string> vSequences;
    for (const CPeptide& peptide : vPeptides) {
        vSequences.push_back(peptide.m_strSequence);
    }
    return vSequences;
}

// A predictor writing into dir, with the given seed.
CDetectabilityPredictor MakePredictor(const CTempDir& dir, int iSeed)
{
    // The threshold of 2 is what the selection test relies on: FIRSTK with 2 spectra passes and
    // LOWSCK with 1 does not. The result path is the temporary directory, because the draw writes
    // Randoms.txt there and the tests read it back.
    CDetectabilityPredictor predictor;
    predictor.m_iFeatureNum = kDetectabilityRowValueNum;
    predictor.m_Parameters.m_strResultPath = dir.Str();
    predictor.m_Parameters.m_iSCThresholdDetecTrain = 2;
    predictor.m_Parameters.m_iRandomSeed = iSeed;
    return predictor;
}

// Only the length of this list matters to the draw, as the number of low peptides to aim for, so
// iCount copies of one peptide are enough.
std::vector<CPeptide> HighList(size_t iCount)
{
    return std::vector<CPeptide>(iCount, MakePeptide("HIGHK", "P"));
}

} // namespace

// Each case goes the whole way from file text through ReadRunSettings to SetParameters. A key that
// is absent leaves the defaults, threshold 2 and seed 0. A value is read as its leading integer:
// "3.7" gives 3, " 5abc" gives 5, and a number too large for an int stops at 2147483647.
TEST(DetectabilitySettings, ThresholdAndSeedAsTheParameterFileGivesThem)
{
    struct Case {
        std::string strFileText;
        int iThreshold;
        int iSeed;
    };
    const Case aCases[] = {
        {"OrvanResultPath=\"/r\"\n", 2, 0},
        {"SCThresholdDetecTrain=\"3.7\"\nRandomSeed=\"12\"\n", 3, 12},
        {"SCThresholdDetecTrain=\" 5abc\"\n", 5, 0},
        // Letters only give 0, which lets every spectral count pass.
        {"SCThresholdDetecTrain=\"abc\"\n", 0, 0},
        {"RandomSeed=\"-7\"\n", 2, -7},
        {"RandomSeed=\"99999999999\"\n", 2, 2147483647},
        // Keys are case-sensitive.
        {"randomseed=\"5\"\nSCThresholdDetecTrain =\"9\"\n", 2, 0},
        {"SCThresholdDetecTrain=\"\"\n", 0, 0},
    };
    CTempDir dir;
    for (const Case& c : aCases) {
        WriteFile(dir.File("params.txt"), c.strFileText);
        CBasicParameters basic;
        basic.m_strResultPath = "/results";
        basic.m_strIdentResultDirectoryPath = "/ident";
        basic.m_strProteinSequenceFilePath = "/db.fasta";
        basic.m_iMinPeptideLength = 7;
        basic.m_iMaxPeptideLength = 30;
        basic.m_strPrefixOfContaminantProtein = "CON_";
        CDetectabilityPredictor predictor;
        predictor.m_iFeatureNum = kDetectabilityRowValueNum;
        // Capture and reporter are made anew for each case because the expectations compare the
        // whole text; a line left over from an earlier case would fail them.
        CCapture capture;
        CConsoleLogReporter reporter;
        predictor.m_Parameters.SetParameters(basic, ReadRunSettings(dir.File("params.txt")), reporter);
        EXPECT_EQ(predictor.m_Parameters.m_iSCThresholdDetecTrain, c.iThreshold) << c.strFileText;
        EXPECT_EQ(predictor.m_Parameters.m_iRandomSeed, c.iSeed) << c.strFileText;
        EXPECT_EQ(capture.Console(), "Set parameters for detectability predictor model\n");
        EXPECT_EQ(capture.Log(), "Set parameters for detectability predictor model\n");
        // The result path comes from the basic parameters, not from the settings file: the first
        // case's file says "/r" and still "/results" must remain.
        EXPECT_EQ(predictor.m_Parameters.m_strResultPath, "/results");
    }
}

TEST(HighDetectedPeptides, EveryTestMustHoldAndListOrderIsKept)
{
    // The third argument puts a protein in the cleavage-training half. If the second A replaced
    // the first, FIRSTK and LASTR would be rejected along with TRAINK.
    const std::vector<CProtein> vProteins = {
        MakeProtein("A", "MAAAK"),
        MakeProtein("S", "MSSSK", true),
        // A later protein of the same name does not replace the first.
        MakeProtein("A", "MAAAK", true),
    };
    // NOPROTK and TRAINK carry 50 spectra, far above the threshold, so only their protein can be
    // what removes them.
    const std::vector<CPeptide> vIdentified = {
        MakePeptide("FIRSTK", "A", 0.0, 2),   // threshold reached exactly
        MakePeptide("NOPROTK", "Z", 0.0, 50), // protein not in the list
        MakePeptide("TRAINK", "S", 0.0, 50),  // protein in the cleavage-training half
        MakePeptide("LOWSCK", "A", 0.0, 1),   // below the threshold
        MakePeptide("SELENUK", "A", 0.0, 9),  // U
        MakePeptide("UNKNOWXK", "A", 0.0, 9), // X
        MakePeptide("LASTR", "A", 0.0, 3),
    };
    CTempDir dir;
    CDetectabilityPredictor predictor = MakePredictor(dir, 0);
    // The output list starts with an entry that would pass the tests itself; it must be gone
    // afterwards, since the call replaces the list and does not append to it.
    std::vector<CPeptide> vHigh = {MakePeptide("STALEK", "A", 0.0, 9)};
    CCapture capture;
    CConsoleLogReporter reporter;
    predictor.GetHighDetectedPeptides(vProteins, vIdentified, vHigh, reporter);
    EXPECT_EQ(Sequences(vHigh), (std::vector<std::string>{"FIRSTK", "LASTR"}));
    // The peptide is taken over whole, with its spectral count, not just its sequence.
    EXPECT_EQ(vHigh[1].m_iSpectralCount, 3);
    EXPECT_EQ(capture.Console(), "Get 2 high detectability peptides.\n");
    EXPECT_EQ(capture.Log(), "Get 2 high detectability peptides.\n");

    // A threshold of 0 or below lets every spectral count pass; the comparison is signed.
    const std::vector<CPeptide> vLowCounts = {MakePeptide("ZEROK", "A", 0.0, 0), MakePeptide("ONEK", "A", 0.0, 1)};
    // In an unsigned comparison -5 would become 4294967291 and reject both peptides. vHigh still
    // holds the previous result at each call, so replacement is checked again here.
    for (int iThreshold : {0, -5}) {
        predictor.m_Parameters.m_iSCThresholdDetecTrain = iThreshold;
        predictor.GetHighDetectedPeptides(vProteins, vLowCounts, vHigh, reporter);
        EXPECT_EQ(Sequences(vHigh), (std::vector<std::string>{"ZEROK", "ONEK"})) << iThreshold;
    }
}

// The first outputs of the 32-bit Mersenne Twister seeded with 0 (the first one, 2357136044, is the
// generator's well-known reference value). Modulo 3 (digit sums 35, 45, 38, 42, 61) they pick the
// positions 2, 0, 2, 0, 1.
TEST(LowDetectedPeptides, ReferenceOutputsOfTheGenerator)
{
    // The standard fixes the output sequence of std::mt19937, so these values hold on every
    // platform. The standard distributions carry no such guarantee, and the draw logs expected
    // below depend on plain output modulo digest size.
    std::mt19937 generator(0u);
    EXPECT_EQ(generator(), 2357136044u);
    EXPECT_EQ(generator(), 2546248239u);
    EXPECT_EQ(generator(), 3071714933u);
    EXPECT_EQ(generator(), 3626093760u);
    EXPECT_EQ(generator(), 2588848963u);
}

// A position is the next generator output modulo the digest size. Every draw is logged, but a
// peptide is taken only if it is eligible and not yet taken. Drawing ends once the number of high
// peptides is reached or no eligible peptide is left, whichever comes first; the second end gives
// the warning.
TEST(LowDetectedPeptides, DrawsLogsAndDiscardsAsTheSeedDictates)
{
    struct Case {
        std::string strName;
        std::vector<CPeptide> vDigested;
        size_t iHighNum;
        // One line per draw, with four columns: the position, whether that peptide was already
        // taken, whether it is identified, and how many had been taken before this draw. So "2 1 0
        // 2" is a repeat of position 2 with two peptides already in the list.
        std::string strRandoms;
        std::vector<std::string> vLow;
        std::string strConsole;
    };
    // Takes its peptide by value, so marking p0 in one case leaves it unidentified in the others.
    auto Identified = [](CPeptide peptide) {
        peptide.m_bIdentified = true;
        return peptide;
    };
    // Each name spells its position in the digest, so the first column of the log can be read
    // straight against the expected list.
    const CPeptide p0 = MakePeptide("ZEROK", "P");
    const CPeptide p1 = MakePeptide("ONER", "P");
    const CPeptide p2 = MakePeptide("TWOK", "P");
    const Case aCases[] = {
        {"all eligible: the repeated draws of 2 and 0 are discarded",
         {p0, p1, p2},
         3,
         "2\t0\t0\t0\n0\t0\t0\t1\n2\t1\t0\t2\n0\t1\t0\t2\n1\t0\t0\t2\n",
         {"TWOK", "ZEROK", "ONER"},
         "The number of digestion peptides: 3\nGet 3 low detectability peptides.\n"},
        {"an identified peptide is logged with 1 in column 3 and never taken",
         {Identified(p0), p1, p2},
         2,
         "2\t0\t0\t0\n0\t0\t1\t1\n2\t1\t0\t1\n0\t0\t1\t1\n1\t0\t0\t1\n",
         {"TWOK", "ONER"},
         "The number of digestion peptides: 3\nGet 2 low detectability peptides.\n"},
        {"the target is reached before every position is drawn",
         {p0, p1, p2},
         1,
         "2\t0\t0\t0\n",
         {"TWOK"},
         "The number of digestion peptides: 3\nGet 1 low detectability peptides.\n"},
        {"fewer eligible peptides than high ones: the draw stops when all are taken",
         {Identified(p0), MakePeptide("SELENUK", "P"), p2},
         5,
         "2\t0\t0\t0\n",
         {"TWOK"},
         "The number of digestion peptides: 3\n"
         "Warning:\tOnly 1 eligible low detectability peptides could be drawn.\n"
         "Get 1 low detectability peptides.\n"},
        {"no eligible peptide at all: nothing is drawn",
         {Identified(p0), MakePeptide("XXK", "P")},
         2,
         "",
         {},
         "The number of digestion peptides: 2\n"
         "Warning:\tOnly 0 eligible low detectability peptides could be drawn.\n"
         "Get 0 low detectability peptides.\n"},
        {"an empty digest draws nothing and divides by nothing",
         {},
         2,
         "",
         {},
         "The number of digestion peptides: 0\n"
         "Warning:\tOnly 0 eligible low detectability peptides could be drawn.\n"
         "Get 0 low detectability peptides.\n"},
        {"no high peptides: no draw, no warning",
         {p0, p1, p2},
         0,
         "",
         {},
         "The number of digestion peptides: 3\nGet 0 low detectability peptides.\n"},
    };
    for (const Case& c : aCases) {
        CTempDir dir;
        CDetectabilityPredictor predictor = MakePredictor(dir, 0);
        // The draw sets m_bSelectedAsLow in the digest it is given, so it needs a copy it can
        // change; the flags are checked below.
        std::vector<CPeptide> vDigested = c.vDigested;
        std::vector<CPeptide> vLow = {MakePeptide("STALEK", "P")};
        CCapture capture;
        CConsoleLogReporter reporter;
        DrawLowPeptides(predictor, vDigested, HighList(c.iHighNum), vLow, reporter);
        EXPECT_EQ(ReadFile(dir.File("Randoms.txt")), c.strRandoms) << c.strName;
        EXPECT_EQ(Sequences(vLow), c.vLow) << c.strName;
        EXPECT_EQ(capture.Console(), c.strConsole) << c.strName;
        EXPECT_EQ(capture.Log(), c.strConsole) << c.strName;
        // Exactly the drawn peptides are flagged in the digest; the copies were taken before the flag.
        for (const CPeptide& digested : vDigested) {
            // Looking up by sequence works because no case has the same sequence twice in its
            // digest.
            const bool bDrawn = std::find(c.vLow.begin(), c.vLow.end(), digested.m_strSequence) != c.vLow.end();
            EXPECT_EQ(digested.m_bSelectedAsLow, bDrawn) << c.strName << ": " << digested.m_strSequence;
        }
        for (const CPeptide& low : vLow) {
            EXPECT_FALSE(low.m_bSelectedAsLow) << c.strName;
        }
    }
}

// With 1000 peptides the position is simply the last three digits of the output, so the reference
// values above can be read off directly.
TEST(LowDetectedPeptides, SeedZeroOnAThousandPeptidesStartsAtPosition44)
{
    std::vector<CPeptide> vDigested;
    for (int i = 0; i < 1000; ++i) {
        vDigested.push_back(MakePeptide("PEPTIDE" + std::to_string(i) + "K", "P"));
    }
    // Position 239 is the second one drawn. Marking it identified forces a fourth draw to reach
    // three peptides, and shows a rejected draw in the log with the taken count staying at 1.
    vDigested[239].m_bIdentified = true;
    CTempDir dir;
    CDetectabilityPredictor predictor = MakePredictor(dir, 0);
    std::vector<CPeptide> vLow;
    CCapture capture;
    CConsoleLogReporter reporter;
    DrawLowPeptides(predictor, vDigested, HighList(3), vLow, reporter);
    // Outputs ...044, ...239 (identified), ...933, ...760 give positions 44, 239, 933, 760.
    EXPECT_EQ(ReadFile(dir.File("Randoms.txt")), "44\t0\t0\t0\n239\t0\t1\t1\n933\t0\t0\t1\n760\t0\t0\t2\n");
    EXPECT_EQ(Sequences(vLow), (std::vector<std::string>{"PEPTIDE44K", "PEPTIDE933K", "PEPTIDE760K"}));
    // The same seed on the same digest repeats the draw exactly.
    for (CPeptide& peptide : vDigested) {
        // Without this reset the second draw would meet position 44 as already taken and log 1 in
        // its second column, so neither log nor list could match.
        peptide.m_bSelectedAsLow = false;
    }
    // Must be read before the second draw, which writes to the same Randoms.txt. Equality
    // afterwards also means that the log is started afresh and not appended to.
    const std::string strFirst = ReadFile(dir.File("Randoms.txt"));
    std::vector<CPeptide> vAgain;
    DrawLowPeptides(predictor, vDigested, HighList(3), vAgain, reporter);
    EXPECT_EQ(ReadFile(dir.File("Randoms.txt")), strFirst);
    EXPECT_EQ(Sequences(vAgain), Sequences(vLow));
}

TEST(LowDetectedPeptides, NegativeSeedIsTakenAsItsUnsignedBitPattern)
{
    std::vector<CPeptide> vDigested;
    for (int i = 0; i < 1000; ++i) {
        vDigested.push_back(MakePeptide("PEPTIDE" + std::to_string(i) + "K", "P"));
    }
    CTempDir dir;
    CDetectabilityPredictor predictor = MakePredictor(dir, -1);
    std::vector<CPeptide> vLow;
    CCapture capture;
    CConsoleLogReporter reporter;
    DrawLowPeptides(predictor, vDigested, HighList(1), vLow, reporter);
    // -1 as a 32-bit unsigned value is 4294967295. The expected position is computed from a
    // generator with that seed; as no peptide is identified and only one is wanted, the first
    // output alone makes up the whole log.
    std::mt19937 reference(4294967295u);
    const unsigned uExpected = static_cast<unsigned>(reference() % 1000u);
    EXPECT_EQ(ReadFile(dir.File("Randoms.txt")), std::to_string(uExpected) + "\t0\t0\t0\n");
}

TEST(LowDetectedPeptides, ADrawLogThatCannotBeCreatedDoesNotStopTheDraw)
{
    CTempDir dir;
    CDetectabilityPredictor predictor = MakePredictor(dir, 0);
    // This directory is never created, so Randoms.txt cannot be opened inside it.
    predictor.m_Parameters.m_strResultPath = dir.File("missing-directory");
    std::vector<CPeptide> vDigested = {MakePeptide("ZEROK", "P"), MakePeptide("ONER", "P"), MakePeptide("TWOK", "P")};
    std::vector<CPeptide> vLow;
    CCapture capture;
    CConsoleLogReporter reporter;
    EXPECT_EQ(StatusOf([&] { DrawLowPeptides(predictor, vDigested, HighList(2), vLow, reporter); }), kNoEnd);
    // The same peptides as the first two draws with seed 0 on three peptides, positions 2 and 0:
    // losing the log must not change the selection.
    EXPECT_EQ(Sequences(vLow), (std::vector<std::string>{"TWOK", "ZEROK"}));
    // The whole console text is compared, so an extra message about the log would fail here too.
    EXPECT_EQ(capture.Console(), "The number of digestion peptides: 3\nGet 2 low detectability peptides.\n");
}
