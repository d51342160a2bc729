// The detectability training data and test set: rows, labels, dropped peptides and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "common/RunReporter.h"
#include "common/Number.h"
#include "common/Text.h"
#include "detectability/DetectabilityPredictor.h"
#include "tests/reference/ReferenceFeatures.h"
#include "tests/StreamedTables.h"
#include "tests/TestSupport.h"
#include "tests/RecordBuilders.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A result directory that is also the working directory, with the amino-acid index file the
// feature calculator reads from there. The old working directory comes back at the end.
class CWorkingResultDir {
public:
    // The copy comes before the change of directory: copy_file throws on failure, and as the
    // destructor does not run for an object whose constructor threw, a later order would leave the
    // process in the temporary directory.
    CWorkingResultDir() : m_oldPath(fs::current_path())
    {
        fs::copy_file(SourcePath("data/aaindex.ini"), m_dir.File("aaindex.ini"));
        fs::current_path(m_dir.Path());
    }
    // A destructor's body runs before its members are destroyed, so the process has already left
    // the temporary directory when m_dir goes away.
    ~CWorkingResultDir() { fs::current_path(m_oldPath); }
    std::string Str() const { return m_dir.Str(); }
    std::string File(const std::string& strName) const { return m_dir.File(strName); }

private:
    CTempDir m_dir;
    fs::path m_oldPath;
};

// The feature number is the width of one row in the flat value matrix, so it has to match the rows
// the predictor is given. The result path is where WriteDetectabilityTrainData puts its file.
CDetectabilityPredictor MakePredictor(const std::string& strResultPath)
{
    CDetectabilityPredictor predictor;
    predictor.m_iFeatureNum = kDetectabilityRowValueNum;
    predictor.m_Parameters.m_strResultPath = strResultPath;
    return predictor;
}

// Splitting text that ends in a line feed leaves one empty piece at the end, which is checked and
// then removed: "a\nb\n" gives "a", "b", "" and returns two lines. An empty text returns no lines,
// whether the split yields nothing or one empty piece.
std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> vLines = SplitString(strText, '\n');
    EXPECT_TRUE(vLines.empty() || vLines.back().empty()) << "the last line ends with a line feed";
    if (!vLines.empty()) {
        vLines.pop_back();
    }
    return vLines;
}

// The row the calculator gives for a peptide and the context its protein should yield, formatted
// as the files hold it (values only, each followed by a tab).
std::string ExpectedValues(const std::string& strPeptide, const std::string& strContext, double dCleavagePro)
{
    // Call this while a CWorkingResultDir is in place, since the index file is looked up in the
    // working directory. The row ends with a tab, so that callers append just the label: "1" for
    // training data, "1\t" for the test set.
    CConsoleLogReporter reporter;
    const CReferenceFeatureCalculator calculator(reporter);
    std::string strRow;
    for (double d : calculator.CalculatePeptideFeatures(strPeptide, strContext)) {
        AppendDouble(strRow, d);
        strRow += '\t';
    }
    // The cleavage probability follows the calculator's 587 values and so is field 587 counted
    // from 0; the label comes after it as field 588.
    AppendDouble(strRow, dCleavagePro);
    strRow += '\t';
    return strRow;
}

// 39 residues: PEPTIDEK at 5 (between R and A), SAMPLER at 29 (10 residues from the end).
const std::string kProteinOne = "MAGERPEPTIDEKAGGGLLLKWWWVVVCCSAMPLERHHH";

} // namespace

TEST(DetectabilityTrainData, RowsHoldEveryValueWithATabThenTheLabel)
{
    CTempDir dir;
    CDetectabilityPredictor predictor = MakePredictor(dir.Str());
    // Three values per row instead of the full width, so that the nine numbers below are read as
    // three rows.
    predictor.m_iFeatureNum = 3;
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    const double dInf = std::numeric_limits<double>::infinity();
    // Row after row in one vector: with width 3, value j of row i is at i * 3 + j. The high rows
    // must come first, because the labels are given by position from the two counts.
    const std::vector<double> vMatrix = {
        1.5,  dNaN, 0.1234567,   // high
        1e-5, -2.0, 1e8,         // low
        0.0,  dInf, 123456789.0, // low
    };
    CTableFile file;
    ASSERT_TRUE(file.Open(dir.File("DetectabilityTrainData.txt")));
    // One high and two low rows: the first row gets label 1 and the next two get 0.
    EXPECT_EQ(predictor.SaveTrainData(file.Sink(), vMatrix, 1, 2), 0);
    file.Close();
    // Numbers are written with six significant digits, so 0.1234567 becomes 0.123457 and 123456789
    // becomes 1.23457e+08. NaN and infinity are written as words and do not stop the row. No tab
    // follows the label.
    EXPECT_EQ(ReadFile(dir.File("DetectabilityTrainData.txt")), "1.5\tnan\t0.123457\t1\n"
                                                                "1e-05\t-2\t1e+08\t0\n"
                                                                "0\tinf\t1.23457e+08\t0\n");

    // The directory "none" does not exist, so opening fails. Saving to the sink of a file that is
    // not open must report -1, and neither call may create the directory.
    CTableFile none;
    EXPECT_FALSE(none.Open(dir.File("none") + "/DetectabilityTrainData.txt"));
    EXPECT_EQ(predictor.SaveTrainData(none.Sink(), vMatrix, 1, 2), -1);
    EXPECT_FALSE(fs::exists(dir.File("none")));
}

TEST(DetectabilityTrainData, FeatureRowsOfBothListsWithUnknownProteinsDropped)
{
    CWorkingResultDir dir;
    const CDetectabilityPredictor predictor = MakePredictor(dir.Str());
    const std::vector<CProtein> vProteins = {MakeProtein("P1", kProteinOne), MakeProtein("P2", "KRAKEN")};
    // The unknown protein stands between two known ones, so that a removal which disturbs the
    // order or drops a neighbour shows up in the checks below.
    std::vector<CPeptide> vHigh = {
        MakePeptide("PEPTIDEK", "P1", 0.25), MakePeptide("LOSTK", "PX", 0.5),
        MakePeptide("SAMPLER", "P1", 0.0), // a high peptide never digested keeps probability 0
    };
    std::vector<CPeptide> vLow = {
        MakePeptide("GONER", "PY", 0.5), MakePeptide("KRAKEN", "P2", 1e-6),
        MakePeptide("ABSENTK", "P2", 0.75), // not in its protein: context "NULL"
    };
    CCapture capture;
    CConsoleLogReporter reporter;
    // Both lists are passed to be changed: peptides whose protein is unknown are erased from the
    // caller's vectors, which keeps list and row number in step.
    WriteDetectabilityTrainData(predictor, vHigh, vLow, vProteins, reporter);

    // Peptides with an unknown protein leave their lists; the others keep their order.
    ASSERT_EQ(vHigh.size(), 2u);
    EXPECT_EQ(vHigh[0].m_strSequence, "PEPTIDEK");
    EXPECT_EQ(vHigh[1].m_strSequence, "SAMPLER");
    ASSERT_EQ(vLow.size(), 2u);
    EXPECT_EQ(vLow[0].m_strSequence, "KRAKEN");
    EXPECT_EQ(vLow[1].m_strSequence, "ABSENTK");

    const std::string strPath = dir.File("DetectabilityTrainData.txt");
    const std::vector<std::string> vLines = Lines(ReadFile(strPath));
    // Two high rows, then two low rows, each in list order.
    ASSERT_EQ(vLines.size(), 4u);
    // Context: up to 15 residues each side, clipped at the protein's ends.
    EXPECT_EQ(vLines[0], ExpectedValues("PEPTIDEK", "MAGERPEPTIDEKAGGGLLLKWWWVVVC", 0.25) + "1");
    // SAMPLER starts at index 29, so its context begins at 14 with the full 15 residues before it,
    // but has just the 3 residues HHH after it.
    EXPECT_EQ(vLines[1], ExpectedValues("SAMPLER", "GGGLLLKWWWVVVCCSAMPLERHHH", 0.0) + "1");
    EXPECT_EQ(vLines[2], ExpectedValues("KRAKEN", "KRAKEN", 1e-6) + "0");
    // A peptide missing from its known protein keeps its row; the word "NULL" takes the place of
    // its context in the calculation.
    EXPECT_EQ(vLines[3], ExpectedValues("ABSENTK", "NULL", 0.75) + "0");
    for (const std::string& strLine : vLines) {
        const std::vector<std::string> vFields = SplitString(strLine, '\t');
        // 587 calculated values, the cleavage probability and the label. A tab after the label
        // would make it 590.
        ASSERT_EQ(vFields.size(), 589u);
        // The first two values are the length and the K/R before the last residue.
        EXPECT_TRUE(vFields[0] == "8" || vFields[0] == "7" || vFields[0] == "6") << vFields[0];
    }
    // KRAKEN has K, R and K before its final N, which counts 3.
    EXPECT_EQ(SplitString(vLines[2], '\t')[1], "3");
    EXPECT_EQ(SplitString(vLines[2], '\t')[587], "1e-06");
    EXPECT_EQ(SplitString(vLines[1], '\t')[587], "0");

    // The order shows the steps: unknown proteins of the high list, those of the low list, then
    // the context search while the rows are calculated. The two lines about ABSENTK go to the
    // console but not to the log.
    EXPECT_EQ(capture.Console(), "Cannot find peptide LOSTK's protein PX in proteins.\n"
                                 "Cannot find peptide GONER's protein PY in proteins.\n"
                                 "Cannot find peptide ABSENTK in protein KRAKEN\n"
                                 "The protein sequence is KRAKEN\n"
                                 "Training data for detectabiltiy model is ready\n"
                                 "Save the training set of detectability model into " +
                                     strPath + "\n");
    // In the log the high peptide's line has two blanks after "protein".
    EXPECT_EQ(capture.Log(), "Cannot find peptide LOSTK's protein  PX in proteins.\n"
                             "Cannot find peptide GONER's protein PY in proteins.\n"
                             "Training data for detectabiltiy model is ready\n"
                             "Save the training set of detectability model into " +
                                 strPath + "\n");
}

TEST(DetectabilityTrainData, EmptyListsAndAnUnwritableFile)
{
    CWorkingResultDir dir;
    {
        const CDetectabilityPredictor predictor = MakePredictor(dir.Str());
        std::vector<CPeptide> vHigh;
        std::vector<CPeptide> vLow;
        CCapture capture;
        CConsoleLogReporter reporter;
        WriteDetectabilityTrainData(predictor, vHigh, vLow, {}, reporter);
        const std::string strPath = dir.File("DetectabilityTrainData.txt");
        // Without peptides the file is still created, with no bytes and no header, and the
        // messages are the same as for a filled one.
        EXPECT_TRUE(fs::exists(strPath));
        EXPECT_EQ(ReadFile(strPath), "");
        EXPECT_EQ(capture.Console(), "Training data for detectabiltiy model is ready\n"
                                     "Save the training set of detectability model into " +
                                         strPath + "\n");
    }
    {
        const std::string strMissing = dir.File("missing");
        // Just the result path points to the missing directory. The working directory stays the
        // one with the index file, so the features can be calculated and the failure comes from
        // opening the output.
        const CDetectabilityPredictor predictor = MakePredictor(strMissing);
        std::vector<CPeptide> vHigh = {MakePeptide("KRAKEN", "P2")};
        std::vector<CPeptide> vLow;
        CCapture capture;
        CConsoleLogReporter reporter;
        // kNoEnd means that the call came back instead of ending the process with a status.
        EXPECT_EQ(StatusOf([&] { WriteDetectabilityTrainData(predictor, vHigh, vLow, {MakeProtein("P2", "KRAKEN")}, reporter); }),
                  kNoEnd);
        const std::string strMessage = "Cannot open " + strMissing + "/DetectabilityTrainData.txt\n";
        // The rows are ready before the file is opened, so the first message still appears; the
        // error then replaces the "Save" line.
        EXPECT_EQ(capture.Console(), "Training data for detectabiltiy model is ready\n" + strMessage);
        EXPECT_EQ(capture.Log(), "Training data for detectabiltiy model is ready\n" + strMessage);
    }
}

TEST(DetectabilityTestSet, OneRowPerDigestedPeptideOfAKnownProtein)
{
    CWorkingResultDir dir;
    const CDetectabilityPredictor predictor = MakePredictor(dir.Str());
    const std::vector<CProtein> vProteins = {MakeProtein("P1", kProteinOne), MakeProtein("P2", "KRAKEN")};
    std::vector<CPeptide> vDigested = {
        MakePeptide("PEPTIDEK", "P1", 0.5),
        MakePeptide("ELSEWHEREK", "PZ", 0.5),
        MakePeptide("KRAKEN", "P2", 0.125),
        MakePeptide("ABSENTK", "P2", 0.0),
    };
    // The one peptide marked as identified, and the one row below with label 1. The low mark on
    // KRAKEN neither removes its row nor changes its label from 0.
    vDigested[0].m_bIdentified = true;
    vDigested[2].m_bSelectedAsLow = true; // a low training peptide is in the test set too

    const std::string strPath = dir.File("DetectTestForAllPeptides.txt");
    CCapture capture;
    CConsoleLogReporter reporter;
    WriteDetectabilityTestSet(predictor, strPath, vDigested, vProteins, reporter);

    const std::vector<std::string> vLines = Lines(ReadFile(strPath));
    // Four digested peptides give three rows: ELSEWHEREK is left out because PZ is unknown, while
    // ABSENTK stays with the context "NULL".
    ASSERT_EQ(vLines.size(), 3u);
    // The label is followed by a tab, unlike in the training data.
    EXPECT_EQ(vLines[0], ExpectedValues("PEPTIDEK", "MAGERPEPTIDEKAGGGLLLKWWWVVVC", 0.5) + "1\t");
    EXPECT_EQ(vLines[1], ExpectedValues("KRAKEN", "KRAKEN", 0.125) + "0\t");
    EXPECT_EQ(vLines[2], ExpectedValues("ABSENTK", "NULL", 0.0) + "0\t");
    for (const std::string& strLine : vLines) {
        const std::vector<std::string> vFields = SplitString(strLine, '\t');
        // The tab after the label adds an empty last field to the 589 of a training row; the label
        // itself is still field 588.
        ASSERT_EQ(vFields.size(), 590u);
        EXPECT_EQ(vFields[589], "");
    }
    EXPECT_EQ(SplitString(vLines[0], '\t')[0], "8");
    EXPECT_EQ(SplitString(vLines[0], '\t')[587], "0.5");

    // Here the file is opened first, so the "Save" line precedes the warnings, unlike in the
    // training data.
    EXPECT_EQ(capture.Console(), "Save the detectability test set of digested peptides into " + strPath +
                                     "\n"
                                     "Warning:\tCannot find PZ in proteins.\n"
                                     "Cannot find peptide ABSENTK in protein KRAKEN\n"
                                     "The protein sequence is KRAKEN\n");
    EXPECT_EQ(capture.Log(), "Save the detectability test set of digested peptides into " + strPath +
                                 "\n"
                                 "Warning:\tCannot find PZ in proteins.\n");

    // The stage writes nothing but what it hands over: into a string, the same rows, and no file of
    // its own in the result directory.
    fs::remove(strPath);
    // The earlier file was removed first, so if it exists after this call, the stage itself has
    // written it.
    CStringSink sink;
    predictor.ConstructTestSet(&sink, vDigested, vProteins, reporter);
    EXPECT_EQ(Lines(sink.m_strText), vLines);
    EXPECT_FALSE(fs::exists(strPath));
}

TEST(DetectabilityTestSet, EmptyDigestAndUnwritableFile)
{
    CWorkingResultDir dir;
    const CDetectabilityPredictor predictor = MakePredictor(dir.Str());
    {
        const std::string strPath = dir.File("DetectTestForAllPeptides.txt");
        CCapture capture;
        CConsoleLogReporter reporter;
        WriteDetectabilityTestSet(predictor, strPath, {}, {}, reporter);
        EXPECT_TRUE(fs::exists(strPath));
        EXPECT_EQ(ReadFile(strPath), "");
        EXPECT_EQ(capture.Console(), "Save the detectability test set of digested peptides into " + strPath + "\n");
    }
    {
        // The rows are lost but the run goes on, with every warning still given.
        const std::string strPath = dir.File("missing") + "/DetectTestForAllPeptides.txt";
        CCapture capture;
        CConsoleLogReporter reporter;
        // The unknown protein comes before ABSENTK, so the message about ABSENTK shows that the
        // loop went on after the failed opening and after the skipped peptide.
        const std::vector<CPeptide> vDigested = {MakePeptide("KRAKEN", "P2"), MakePeptide("ELSEWHEREK", "PZ"),
                                                 MakePeptide("ABSENTK", "P2")};
        EXPECT_EQ(StatusOf([&] { WriteDetectabilityTestSet(predictor, strPath, vDigested, {MakeProtein("P2", "KRAKEN")}, reporter); }),
                  kNoEnd);
        // "Cannot open" takes the place of the "Save" line and still comes before the warnings.
        EXPECT_EQ(capture.Console(), "Cannot open " + strPath +
                                         "\n"
                                         "Warning:\tCannot find PZ in proteins.\n"
                                         "Cannot find peptide ABSENTK in protein KRAKEN\n"
                                         "The protein sequence is KRAKEN\n");
        EXPECT_EQ(capture.Log(), "Cannot open " + strPath + "\nWarning:\tCannot find PZ in proteins.\n");
    }
}
