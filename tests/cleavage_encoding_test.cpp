/*
 * Checks how a nine-residue window becomes 168 one-hot values and how those values reach the
 * training file. A window is encoded densely or as a CNineMerCode, and residues outside the letter
 * table go to the reporter handed in. The sparse codes are then read back through the feature
 * matrix, and ConstructTrainSet and SaveTrainSet turn site lists into labelled lines. Expected
 * results are lists of the indexes that hold a one, so a wrong block or letter shows up as a wrong
 * number.
 */
#include <gtest/gtest.h>

#include "common/RunReporter.h"
#include "cleavage/CleavageFeatureMatrix.h"
#include "cleavage/CleavagePredictor.h"
#include "results/CleavageFiles.h"
#include "tests/TestSupport.h"
#include "tests/reference/DenseCleavage.h"

using namespace testsupport;

namespace {

// Reduces a dense vector to the ascending indexes of its ones. Exact comparison is right because
// one-hot values are assigned, not computed; a leftover fill value such as 7.0 fails the test with
// its index.
std::vector<int> OnesOf(const std::vector<double>& vValues)
{
    std::vector<int> vOnes;
    for (size_t j = 0; j < vValues.size(); ++j) {
        if (vValues[j] == 1.0) {
            vOnes.push_back(static_cast<int>(j));
        } else {
            // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a
            // function that returns a value.
            EXPECT_EQ(vValues[j], 0.0) << j;
        }
    }
    return vOnes;
}

// A line of the training or test file with ones at the given indexes.
std::string LineWithOnes(const std::vector<int>& vOnes)
{
    std::string strLine;
    for (int j = 0; j < 168; ++j) {
        // Each value carries its own tab, the last one included, so a caller appends the label and
        // newline directly.
        strLine += std::find(vOnes.begin(), vOnes.end(), j) != vOnes.end() ? "1\t" : "0\t";
    }
    return strLine;
}

// Sets the nine-mer alone; the expected rows in these tests are worked out from nothing else.
CCleavageSite Site(const std::string& strNineMer)
{
    CCleavageSite site;
    site.m_cNineMer = strNineMer;
    return site;
}

} // namespace

// Eight encoded positions of 21 letters give 168 values, at index block * 21 + letter. The centre
// has no block, so the position after it is block 4: W, letter 16, lands at 84 + 16 = 100.
TEST(EncodeNineMer, OneHotBlocksAroundTheUnencodedCentre)
{
    CRecordingReporter reporter;
    struct Case {
        std::string strNineMer;
        std::vector<int> vOnes;
    };
    const Case aCases[] = {
        {"AAAAKAAAA", {0, 21, 42, 63, 84, 105, 126, 147}},
        // Z at 20, 41, 62; M in block 3 at 63 + 11; W, V, T, F at 84 + 16, 105 + 18, 126 + 15, 147 + 12.
        {"ZZZMKWVTF", {20, 41, 62, 74, 100, 123, 141, 159}},
        // The centre does not count, whatever it is.
        {"AAAAXAAAA", {0, 21, 42, 63, 84, 105, 126, 147}},
        // Last letter of the table in every block: H is 19.
        {"HHHHRHHHH", {19, 40, 61, 82, 103, 124, 145, 166}},
    };
    CCapture capture; // nor does anything reach the process's console around the reporter
    const CCleavagePredictor predictor;
    for (const Case& c : aCases) {
        // The fill is neither 0 nor 1, so the encoder has to write all 168 values itself, zeros
        // included.
        std::vector<double> vValues(168, 7.0);
        EncodeDenseNineMer(c.strNineMer, vValues.data(), reporter);
        EXPECT_EQ(OnesOf(vValues), c.vOnes) << c.strNineMer;
    }
    EXPECT_TRUE(reporter.Empty());
    EXPECT_EQ(capture.Console(), "");
}

// An unknown residue costs only its own block; the blocks after it keep their places.
TEST(EncodeNineMer, UnknownCharactersLeaveTheirBlockZeroAndAreReported)
{
    CRecordingReporter reporter;
    const CCleavagePredictor predictor;
    std::vector<double> vValues(168, 0.0);
    EncodeDenseNineMer("AAAAKAXAA", vValues.data(), reporter);
    // X is the second residue after the centre, hence block 5 (105 to 125), and no index from that
    // range appears.
    EXPECT_EQ(OnesOf(vValues), (std::vector<int>{0, 21, 42, 63, 84, 126, 147}));
    EXPECT_EQ(reporter.ConsoleText(), "Unknow chracter:X in nine AAAAKAXAA\n");
    EXPECT_EQ(reporter.LogText(), "Unknow chracter :X in peptide sequence.\n");

    // Lower case, B, U and blanks are outside the table too: one report each.
    reporter.Clear();
    // Of the first four residues only A is known, giving 63 + 0. The blank empties block 4, and
    // the three Z give 105 + 20, 126 + 20 and 147 + 20.
    EncodeDenseNineMer("aBUAK ZZZ", vValues.data(), reporter);
    EXPECT_EQ(OnesOf(vValues), (std::vector<int>{63, 125, 146, 167}));
    // The console text names the whole window while the log text names only the character, so the
    // two are compared separately.
    EXPECT_EQ(reporter.ConsoleText(), "Unknow chracter:a in nine aBUAK ZZZ\n"
                                      "Unknow chracter:B in nine aBUAK ZZZ\n"
                                      "Unknow chracter:U in nine aBUAK ZZZ\n"
                                      "Unknow chracter:  in nine aBUAK ZZZ\n");
    EXPECT_EQ(reporter.LogText(), "Unknow chracter :a in peptide sequence.\n"
                                  "Unknow chracter :B in peptide sequence.\n"
                                  "Unknow chracter :U in peptide sequence.\n"
                                  "Unknow chracter :  in peptide sequence.\n");
}

TEST(EncodeNineMer, EachUnknownCharacterIsOneLineForTheConsoleAndTheLog)
{
    struct Case {
        std::string strNineMer;
        std::vector<char> vReported; // the unknown residues, in window order
    };
    const Case aCases[] = {
        {"AAAAKAAAA", {}},
        // The centre is never encoded, so nothing there is unknown.
        {"AAAAXAAAA", {}},
        // Positions a short window lacks stay zero without a word.
        {"AAAA", {}},
        {"XAAAKAAAB", {'X', 'B'}},
        {"ZZZZZMAK*", {'*'}},
    };
    for (const Case& c : aCases) {
        // A fresh reporter for each case keeps the line count from including earlier windows.
        CRecordingReporter reporter;
        CNineMerCode code;
        EncodeNineMerCode(c.strNineMer, code, reporter);
        // Fatal on a mismatch, because the loop below indexes Lines() by the expected count.
        ASSERT_EQ(reporter.Lines().size(), c.vReported.size()) << c.strNineMer;
        for (size_t i = 0; i < c.vReported.size(); ++i) {
            const CRecordingReporter::CLine& line = reporter.Lines()[i];
            // One report entry holds both texts, so the console and log wording of a residue stay
            // paired.
            EXPECT_EQ(line.m_eKind, CRecordingReporter::EKind::Report) << c.strNineMer;
            EXPECT_EQ(line.m_strConsole,
                      std::string("Unknow chracter:") + c.vReported[i] + " in nine " + c.strNineMer + "\n");
            EXPECT_EQ(line.m_strLog, std::string("Unknow chracter :") + c.vReported[i] + " in peptide sequence.\n");
        }

        // The silent form gives the same code.
        CNineMerCode silentCode;
        EncodeNineMerCodeSilently(c.strNineMer, silentCode);
        EXPECT_EQ(silentCode, code) << c.strNineMer;
    }
}

// Expansion, single-value lookup and dot product must agree on the same two samples, one of which
// has an empty block.
TEST(CleavageFeatureMatrix, SparseSamplesReadAsTheirDenseValues)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    const CCleavagePredictor predictor;
    CCleavageFeatureMatrix matrix;
    matrix.m_vSamples.resize(2);
    EncodeNineMerCode("ZZZMKWVTF", matrix.m_vSamples[0], reporter);
    EncodeNineMerCode("AAAAKAXAA", matrix.m_vSamples[1], reporter);
    // Filled with 5.0 so that a position the expansion skips is caught by OnesOf.
    std::vector<double> vDense(2 * 168, 5.0);
    ExpandSamples(matrix, 0, 2, vDense.data());
    EXPECT_EQ(OnesOf(std::vector<double>(vDense.begin(), vDense.begin() + 168)),
              (std::vector<int>{20, 41, 62, 74, 100, 123, 141, 159}));
    // The second sample starts at offset 168; its X leaves out 105, so it has seven ones instead
    // of eight.
    EXPECT_EQ(OnesOf(std::vector<double>(vDense.begin() + 168, vDense.end())),
              (std::vector<int>{0, 21, 42, 63, 84, 126, 147}));
    std::vector<double> vWeights(168);
    for (int j = 0; j < 168; ++j) {
        // With each weight equal to its index, the dot product is the sum of the set indexes: 720
        // for sample 0 and 483 for sample 1. Index 0 adds nothing to that sum, so it is the
        // SampleValue comparison that covers it.
        vWeights[j] = j;
        EXPECT_EQ(SampleValue(matrix, 1, j), vDense[168 + j]) << j;
    }
    EXPECT_EQ(SampleDot(matrix, 0, vWeights.data()), 20 + 41 + 62 + 74 + 100 + 123 + 141 + 159);
    EXPECT_EQ(SampleDot(matrix, 1, vWeights.data()), 0 + 21 + 42 + 63 + 84 + 126 + 147);
}

// The missed sites are the first argument but their rows come last: the second argument's two
// windows lead with label 1, then ZZZMKWVTF follows with label 0.
TEST(ConstructTrainSet, CleavageSitesFirstThenLikelyMissedSites)
{
    CRecordingReporter reporter;
    CTempDir dir;
    CCleavagePredictor predictor;
    predictor.m_strResultPath = dir.Str();
    const std::string strPath = dir.File("CCleavagePredictorTrainXY.txt");
    const std::vector<CNineMerCode> vRows =
        predictor.ConstructTrainSet({Site("ZZZMKWVTF")}, {Site("AAAAKAAAA"), Site("AAAAKAXAA")}, reporter);
    ASSERT_EQ(vRows.size(), 3u);
    // The counts 2 and 1 must follow the row order, cleavage sites before missed sites, and add up
    // to the three rows.
    SaveTrainSet(strPath, predictor, vRows, 2, 1, reporter);
    EXPECT_EQ(ReadFile(strPath), LineWithOnes({0, 21, 42, 63, 84, 105, 126, 147}) + "1\n" +
                                     LineWithOnes({0, 21, 42, 63, 84, 126, 147}) + "1\n" +
                                     LineWithOnes({20, 41, 62, 74, 100, 123, 141, 159}) + "0\n");
    // X is reported once, ahead of the ready message: saving works on finished codes and does not
    // report the residue again.
    EXPECT_EQ(reporter.LogText(), "Unknow chracter :X in peptide sequence.\n"
                                  "Train data for cleavage prediction model is ready\n"
                                  "Saved the training set of cleavage model into " +
                                      strPath + "\n");
}

TEST(ConstructTrainSet, NoSitesGiveAnEmptyFileAndTheUsualMessages)
{
    CRecordingReporter reporter;
    CTempDir dir;
    CCleavagePredictor predictor;
    predictor.m_strResultPath = dir.Str();
    const std::string strPath = dir.File("CCleavagePredictorTrainXY.txt");
    SaveTrainSet(strPath, predictor, predictor.ConstructTrainSet({}, {}, reporter), 0, 0, reporter);
    // Checked apart from the content, so that a file that was never created is not taken for an
    // empty one.
    ASSERT_TRUE(std::filesystem::exists(strPath));
    EXPECT_EQ(ReadFile(strPath), "");
    const std::string strExpected = "Train data for cleavage prediction model is ready\n"
                                    "Saved the training set of cleavage model into " +
                                    strPath + "\n";
    EXPECT_EQ(reporter.ConsoleText(), strExpected);
    EXPECT_EQ(reporter.LogText(), strExpected);
}

TEST(ConstructTrainSet, AFileThatCannotBeCreatedEndsTheRun)
{
    // The console and log reporter is used here so that the capture sees the text on both outputs.
    CConsoleLogReporter reporter;
    CTempDir dir;
    CCapture capture;
    CCleavagePredictor predictor;
    // This directory is never created, so opening a file inside it fails.
    predictor.m_strResultPath = dir.File("absent");
    // StatusOf turns the end of the run into a value the test can compare, here -1.
    EXPECT_EQ(StatusOf([&] {
                  SaveTrainSet(dir.File("absent/CCleavagePredictorTrainXY.txt"), predictor,
                               predictor.ConstructTrainSet({}, {Site("AAAAKAAAA")}, reporter), 1, 0, reporter);
              }),
              -1);
    const std::string strMessage = "Cannot open " + dir.File("absent") + "/CCleavagePredictorTrainXY.txt\n";
    // The ready message comes first because the rows are built before the file is opened; the
    // failure then reaches console and log with the same wording.
    EXPECT_EQ(capture.Console(), "Train data for cleavage prediction model is ready\n" + strMessage);
    EXPECT_EQ(capture.Log(), "Train data for cleavage prediction model is ready\n" + strMessage);
}
