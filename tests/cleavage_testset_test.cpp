/*
 * Checks how digested peptides become the samples that the cleavage model is asked about.
 * GetPeptideNineMers cuts the windows around a peptide's two ends and its inner K and R; these are
 * encoded as 168 values each and go either to a feature matrix or to a text file.
 * CountCleavageSamples gives the number of samples that the matrix is sized with, so counting and
 * filling must agree. The tests compare both outputs with a dense reference calculation, and
 * require the same sample order, reports and errors whatever the number of threads.
 */
#include <gtest/gtest.h>

#include "common/RunReporter.h"
#include "cleavage/CleavagePredictor.h"
#include "cleavage/Digestion.h"
#include "cleavage/PeptideNineMers.h"
#include "tests/StreamedTables.h"
#include "tests/TestSupport.h"
#include "tests/reference/DenseCleavage.h"
#include "cleavage/PeptideLocation.h"
#include "input/Records.h"

using namespace testsupport;

namespace {

// The next residue decides whether the peptide gets a right sample: a blank means that it ends its
// protein. The name is always P1, so with several proteins the index is what ties a peptide to its
// sequence.
CPeptide Digested(const std::string& strSequence, char cNext, int iProteinIndex = 0)
{
    CPeptide peptide;
    peptide.m_strSequence = strSequence;
    peptide.m_strProteinName = "P1";
    peptide.m_iProteinIndex = iProteinIndex;
    peptide.m_cNextResidue = cNext;
    CountInnerSites(peptide);
    return peptide;
}

std::vector<CProtein> OneProtein(const std::string& strSequence)
{
    std::vector<CProtein> vProteins(1);
    vProteins[0].m_strProteinName = "P1";
    vProteins[0].m_strSequence = strSequence;
    return vProteins;
}

// AKPGR (three samples), STK (left only), MAK (left and right) of MAKPGRSTK.
const std::vector<CPeptide> kPeptides = {Digested("AKPGR", 'S'), Digested("STK", ' '), Digested("MAK", 'P')};
// The expected windows in sample order: for each peptide left, right, then inner sites. Equal
// windows are kept, not merged: the right end of AKPGR and the left end of STK are the same cut
// after the R, and AKPGRSTKZ appears twice.
const std::vector<std::string> kNineMers = {"ZZZZMAKPG", "AKPGRSTKZ", "ZZMAKPGRS", "AKPGRSTKZ", "ZZZZZMAKP", "ZZMAKPGRS"};

std::string DenseLine(const double* pValues)
{
    std::string strLine;
    // The 168 values are eight blocks of 21, one for each residue of the window except its centre.
    for (int j = 0; j < 168; ++j) {
        strLine += pValues[j] == 1.0 ? "1\t" : "0\t";
    }
    return strLine;
}

} // namespace

TEST(GetPeptideNineMers, LeftRightAndInnerWindows)
{
    const std::string strProtein = "MAKPGRSTK";
    // The left window is centred on the residue before the peptide and the right one on its last
    // residue. AKPGR starts at 1, so its centres are 0 and 5. Inner windows are keyed by the index
    // within the peptide, not the protein, and the last residue is not an inner site. STK gets a
    // right window here even though it ends the protein; leaving that sample out is up to the
    // later steps.
    struct Case {
        std::string strPeptide;
        int iStart;
        std::string strLeft;
        std::string strRight;
        std::map<int, std::string> mapInner;
    };
    const Case aCases[] = {
        {"AKPGR", 1, "ZZZZMAKPG", "AKPGRSTKZ", {{1, "ZZMAKPGRS"}}},
        {"STK", 6, "AKPGRSTKZ", "GRSTKZZZZ", {}},
        {"MAK", 0, "ZZZZZMAKP", "ZZMAKPGRS", {}},
        {"RSTK", 5, "MAKPGRSTK", "GRSTKZZZZ", {{0, "AKPGRSTKZ"}}},
        // K at index 0 comes before the R at index 3.
        {"KPGRSTK", 2, "ZZZMAKPGR", "GRSTKZZZZ", {{0, "ZZMAKPGRS"}, {3, "AKPGRSTKZ"}}},
    };
    CPeptideNineMers nineMers;
    // One object serves all the cases, so an inner window left from an earlier call, or this
    // planted one, would show up in the comparison.
    nineMers.m_mapInnerNineMers[9] = "stale";
    for (const Case& c : aCases) {
        GetPeptideNineMers(c.strPeptide, strProtein, nineMers);
        EXPECT_EQ(nineMers.m_iStartPos, c.iStart) << c.strPeptide;
        EXPECT_EQ(nineMers.m_strLeftNineMer, c.strLeft) << c.strPeptide;
        EXPECT_EQ(nineMers.m_strRightNineMer, c.strRight) << c.strPeptide;
        EXPECT_EQ(nineMers.m_mapInnerNineMers, c.mapInner) << c.strPeptide;
    }
}

TEST(GetPeptideNineMers, APeptideItsProteinDoesNotHoldEndsTheRunWithStatusOne)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    CPeptideNineMers nineMers;
    // A peptide that is not found ends the run with status 1 and without a message, unlike the
    // reported sample number errors further down.
    EXPECT_EQ(StatusOf([&] { GetPeptideNineMers("WWW", "MAKPGRSTK", nineMers); }), 1);
    // A protein index outside the list is the same fault.
    const std::vector<CPeptide> vPeptides = {Digested("MAK", 'P', 3)};
    const CCleavagePredictor predictor;
    CCleavageFeatureMatrix matrix;
    EXPECT_EQ(StatusOf([&] { predictor.CalculateTestFeatures(vPeptides, OneProtein("MAKPGRSTK"), matrix, 2, reporter); }),
              1);
    EXPECT_EQ(capture.Console(), "");
    EXPECT_EQ(capture.Log(), "");
}

TEST(CountCleavageSamples, LeftAlwaysRightUnlessAtTheEndAndEachInnerSite)
{
    // AKPGR gives 3 (left, right, inner K), STK 1 (left only) and MAK 2 (left and right).
    EXPECT_EQ(CountCleavageSamples(kPeptides), 6u);
    EXPECT_EQ(CountCleavageSamples({}), 0u);
}

TEST(SaveTestSet, OneLinePerSampleInSampleOrder)
{
    CConsoleLogReporter reporter;
    CTempDir dir;
    CCapture capture;
    const CCleavagePredictor predictor;
    const std::string strPath = dir.File("CleavageTestSet.txt");
    WriteCleavageTestSet(predictor, strPath, kPeptides, OneProtein("MAKPGRSTK"), reporter);

    std::string strExpected;
    // The buffer is reused, so the expected lines hold only if each call sets all 168 values anew.
    std::vector<double> vValues(168);
    for (const std::string& strNineMer : kNineMers) {
        EncodeDenseNineMer(strNineMer, vValues.data(), reporter);
        strExpected += DenseLine(vValues.data()) + "\n";
    }
    const std::string strFile = ReadFile(strPath);
    EXPECT_EQ(strFile, strExpected);
    // The first sample by hand: ZZZZMAKPG has Z in blocks 0 to 3, then A, K, P, G.
    std::string strFirst(336, '0');
    // Each value is one digit followed by a tab, so value j stands at character 2j, and a line has
    // 336 characters before its newline.
    for (size_t i = 1; i < 336; i += 2) {
        strFirst[i] = '\t';
    }
    // Block b starts at 21 * b, and Z is the last place of a block: 20, 41, 62 and 83. The centre
    // M has no block, so A follows directly at 84 + 0, then K at 105 + 2, P at 126 + 13 and G at
    // 147 + 7.
    for (int j : {20, 41, 62, 83, 84, 107, 139, 154}) {
        strFirst[2 * j] = '1';
    }
    EXPECT_EQ(strFile.substr(0, 337), strFirst + "\n");
    const std::string strMessages = "Begin to save cleavage site properties into " + strPath + "\n" +
                                    "Save 6 cleavage site properties into " + strPath + "\n";
    EXPECT_EQ(capture.Console(), strMessages);
    EXPECT_EQ(capture.Log(), strMessages);
}

TEST(SaveTestSet, InconsistentMissedSiteCountIsReportedAndAFileThatCannotBeCreatedSkipped)
{
    CConsoleLogReporter reporter;
    CTempDir dir;
    CCapture capture;
    const CCleavagePredictor predictor;
    std::vector<CPeptide> vPeptides = {Digested("AKPGR", 'S')};
    // AKPGR has one inner site, the K at index 1, so a stored count of 2 contradicts its sequence.
    // The mismatch is reported on the console and kept out of the log.
    vPeptides[0].m_iMCSiteNum = 2;
    const std::string strPath = dir.File("CleavageTestSet.txt");
    WriteCleavageTestSet(predictor, strPath, vPeptides, OneProtein("MAKPGRSTK"), reporter);
    EXPECT_NE(capture.Console().find("The peptide AKPGR in protein P1 does not have enough missing cut number\n"),
              std::string::npos);
    EXPECT_EQ(capture.Log().find("does not have enough"), std::string::npos);

    // A second capture separates the messages of the failed opening from those above. The exact
    // match also shows that the file is opened before the "Begin to save" line is written.
    CCapture capture2;
    const std::string strAbsent = dir.File("absent/CleavageTestSet.txt");
    EXPECT_EQ(StatusOf([&] { WriteCleavageTestSet(predictor, strAbsent, kPeptides, OneProtein("MAKPGRSTK"), reporter); }), kNoEnd);
    EXPECT_EQ(capture2.Console(), "Cannot open " + strAbsent + "\n");
    EXPECT_EQ(capture2.Log(), "Cannot open " + strAbsent + "\n");
}

TEST(CalculateTestFeatures, SparseAndDenseMatricesHoldTheSamplesInOrder)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    const CCleavagePredictor predictor;
    const std::vector<CProtein> vProteins = OneProtein("MAKPGRSTK");
    CCleavageFeatureMatrix matrix;
    predictor.CalculateTestFeatures(kPeptides, vProteins, matrix, 6, reporter);
    // The filler 9.0 is no valid feature value, so a cell that the calculation leaves unwritten
    // makes the comparison fail.
    std::vector<double> vDense(6 * 168, 9.0);
    CalculateDenseTestFeatures(predictor, kPeptides, vProteins, vDense.data(), 6, reporter);
    ASSERT_EQ(matrix.SampleNum(), 6u);
    std::vector<double> vExpected(168);
    std::vector<double> vExpanded(168);
    for (size_t k = 0; k < 6; ++k) {
        EncodeDenseNineMer(kNineMers[k], vExpected.data(), reporter);
        ExpandSample(matrix, k, vExpanded.data());
        EXPECT_EQ(vExpanded, vExpected) << k;
        EXPECT_EQ(std::vector<double>(vDense.begin() + k * 168, vDense.begin() + (k + 1) * 168), vExpected) << k;
    }
    // The line appears twice because the sparse and the dense calculation each report it, on the
    // console only.
    EXPECT_EQ(capture.Console(), "Calculated the features for the digested peptides.\n"
                                 "Calculated the features for the digested peptides.\n");
    EXPECT_EQ(capture.Log(), "");
}

TEST(CalculateTestFeatures, AWrongSampleNumberIsReportedAndNeverOverrunsTheMatrix)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    const CCleavagePredictor predictor;
    const std::vector<CProtein> vProteins = OneProtein("MAKPGRSTK");
    // Room for five of the six samples, with a guard after the block.
    std::vector<double> vDense(5 * 168 + 1, 0.0);
    // The guard sits directly behind the fifth sample, where the first value of a sixth would be
    // written.
    vDense.back() = 42.0;
    CalculateDenseTestFeatures(predictor, kPeptides, vProteins, vDense.data(), 5, reporter);
    EXPECT_EQ(vDense.back(), 42.0);
    CCleavageFeatureMatrix matrix;
    // One sample too many is the opposite error: the matrix keeps the size asked for, and its
    // seventh row stays without entries.
    predictor.CalculateTestFeatures(kPeptides, vProteins, matrix, 7, reporter);
    ASSERT_EQ(matrix.SampleNum(), 7u);
    // Starting from ones shows that ExpandSample writes the zeros of an empty row, too.
    std::vector<double> vLast(168, 1.0);
    ExpandSample(matrix, 6, vLast.data());
    EXPECT_EQ(vLast, std::vector<double>(168, 0.0));
    const std::string strWrong = "There is something wrong with the sample number of digestion model.\n";
    EXPECT_EQ(capture.Log(), strWrong + strWrong);
    EXPECT_EQ(capture.Console(), strWrong + "Calculated the features for the digested peptides.\n" + strWrong +
                                     "Calculated the features for the digested peptides.\n");
}

TEST(CalculateTestFeatures, DigestedProteinsGiveTheCountedNumberOfSamples)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    CBasicParameters basicParameters;
    basicParameters.m_iMinPeptideLength = 1;
    basicParameters.m_iMaxPeptideLength = 30;
    std::vector<CProtein> vProteins = OneProtein("MAKPGRSTKWWRPKCCDEKRRHK");
    vProteins.push_back(vProteins[0]);
    vProteins[1].m_strSequence = "GGKRAAKHHR";
    std::vector<CPeptide> vDigested;
    InSilicoDigest(basicParameters, vDigested, vProteins, 1, reporter);
    // Any difference between this count and the samples actually produced would lead to the
    // "something wrong" line, so its absence proves that the two agree for a real digest.
    const size_t iSampleNum = CountCleavageSamples(vDigested);
    const CCleavagePredictor predictor;
    CCleavageFeatureMatrix matrix;
    predictor.CalculateTestFeatures(vDigested, vProteins, matrix, iSampleNum, reporter);
    EXPECT_EQ(capture.Log().find("something wrong"), std::string::npos);
    // Each peptide has a left sample, and those with a right end inside the protein or an inner
    // site add more.
    EXPECT_GT(iSampleNum, vDigested.size());
}

TEST(CalculateTestFeatures, ThreadsFillTheMatrixInSampleOrder)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    // A digest of a few thousand peptides: several blocks of peptides for the threads.
    CBasicParameters basicParameters;
    basicParameters.m_iMinPeptideLength = 4;
    basicParameters.m_iMaxPeptideLength = 25;
    std::vector<CProtein> vProteins;
    const std::string strLetters = "ACDEFGHIKLMNPQRSTVWY";
    unsigned iState = 99;
    for (int p = 0; p < 200; ++p) {
        std::string strSequence;
        for (int k = 0; k < 150; ++k) {
            // The arithmetic is unsigned, so overflow wraps around and the fixed start value gives
            // the same proteins on each run. The letter is taken from the upper bits because the
            // low bits of such a generator repeat after short cycles.
            iState = iState * 1103515245u + 12345u;
            strSequence += strLetters[(iState >> 16) % strLetters.size()];
        }
        vProteins.push_back(OneProtein(strSequence)[0]);
    }
    std::vector<CPeptide> vDigested;
    InSilicoDigest(basicParameters, vDigested, vProteins, 1, reporter);
    ASSERT_GT(vDigested.size(), 3000u);
    const size_t iSampleNum = CountCleavageSamples(vDigested);

    CCleavagePredictor predictor;
    std::vector<double> vDense(iSampleNum * 168, 0.0);
    CalculateDenseTestFeatures(predictor, vDigested, vProteins, vDense.data(), iSampleNum, reporter);
    // The dense reference is calculated before the thread number is set to 3, and the two results
    // are then compared sample by sample.
    predictor.m_iThreadNum = 3;
    CCleavageFeatureMatrix matrix;
    predictor.CalculateTestFeatures(vDigested, vProteins, matrix, iSampleNum, reporter);
    ASSERT_EQ(matrix.SampleNum(), iSampleNum);
    std::vector<double> vExpanded(168);
    size_t iDifferent = 0;
    for (size_t k = 0; k < iSampleNum; ++k) {
        ExpandSample(matrix, k, vExpanded.data());
        // Differing samples are counted so that a mistake in the order gives one failure instead
        // of thousands.
        iDifferent +=
            std::equal(vExpanded.begin(), vExpanded.end(), vDense.begin() + static_cast<std::ptrdiff_t>(k * 168)) ? 0 : 1;
    }
    EXPECT_EQ(iDifferent, 0u);
    EXPECT_EQ(capture.Log().find("something wrong"), std::string::npos);

    // A peptide its protein cannot have given, late in the list, still ends the run.
    vDigested[2500].m_strSequence = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    EXPECT_EQ(StatusOf([&] { predictor.CalculateTestFeatures(vDigested, vProteins, matrix, iSampleNum, reporter); }), 1);
}

namespace {

// Proteins "X" + three letters + "K", each a whole digested peptide that ends its protein: one
// sample per peptide, its left window "ZZZZZX" and the three letters, with the unknown residue X
// outside the window's centre. The three letters differ from protein to protein, so every report
// names its own peptide and the order of the reports shows.
struct CUnknownResidueDigest {
    std::vector<CProtein> m_vProteins;
    std::vector<CPeptide> m_vPeptides;
    std::string m_strConsole; // the reports in list order
    std::string m_strLog;

    explicit CUnknownResidueDigest(int iProteinNum)
    {
        const std::string strLetters = "ACDEFGHILMNQSTVWY";
        const int iBase = static_cast<int>(strLetters.size());
        for (int i = 0; i < iProteinNum; ++i) {
            // The number i is written with three digits in base 17, so the codes stay distinct up
            // to 4,913 proteins. For i = 300 the digits are 1, 0 and 11, giving CAQ, the protein
            // XCAQK and the window ZZZZZXCAQ. The letters leave out K and R, which would add inner
            // sites and with them further samples.
            const std::string strCode = {strLetters[i / (iBase * iBase) % iBase], strLetters[i / iBase % iBase],
                                         strLetters[i % iBase]};
            CProtein protein;
            protein.m_strProteinName = "P" + std::to_string(i);
            protein.m_strSequence = "X" + strCode + "K";
            m_vProteins.push_back(protein);
            m_vPeptides.push_back(Digested(protein.m_strSequence, ' ', i));
            m_strConsole += "Unknow chracter:X in nine ZZZZZX" + strCode + "\n";
            // This text is the same for each peptide, so the log proves the number of reports,
            // while the order is proved by the console text.
            m_strLog += "Unknow chracter :X in peptide sequence.\n";
        }
    }
};

} // namespace

TEST(CleavageTestSamples, UnknownResiduesAreReportedInListOrderWhateverTheThreads)
{
    // 2,500 peptides: three blocks of peptides for the workers.
    const CUnknownResidueDigest digest(2500);
    CTempDir dir;
    const std::string strPath = dir.File("CleavageTestSet.txt");
    for (int iThreadNum : {1, 3}) {
        CCleavagePredictor predictor;
        predictor.m_iThreadNum = iThreadNum;

        // A new reporter for each step keeps the texts of the two steps and of the two thread
        // numbers apart.
        CRecordingReporter features;
        CCleavageFeatureMatrix matrix;
        predictor.CalculateTestFeatures(digest.m_vPeptides, digest.m_vProteins, matrix, 2500, features);
        EXPECT_EQ(features.ConsoleText(), digest.m_strConsole + "Calculated the features for the digested peptides.\n")
            << iThreadNum << " threads";
        EXPECT_EQ(features.LogText(), digest.m_strLog) << iThreadNum << " threads";

        CRecordingReporter testSet;
        WriteCleavageTestSet(predictor, strPath, digest.m_vPeptides, digest.m_vProteins, testSet);
        const std::string strBegin = "Begin to save cleavage site properties into " + strPath + "\n";
        const std::string strEnd = "Save 2500 cleavage site properties into " + strPath + "\n";
        // The reports must stand between the begin and end lines, so those found by the workers
        // have to be passed on before the closing line is written.
        EXPECT_EQ(testSet.ConsoleText(), strBegin + digest.m_strConsole + strEnd) << iThreadNum << " threads";
        EXPECT_EQ(testSet.LogText(), strBegin + digest.m_strLog + strEnd) << iThreadNum << " threads";
        EXPECT_EQ(testSet.DiagnosticText(), "") << iThreadNum << " threads";
    }
}

TEST(CalculateTestFeatures, AMatrixBeyondTheMemoryLeavesAsBadAlloc)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer ends the process on an allocation of this size instead of failing it";
#else
    // 2^59 samples of eight bytes: more than any address space holds. The driver reports the
    // std::bad_alloc as the run's out-of-memory error; the stage itself neither reports nor ends.
    CRecordingReporter reporter;
    const CCleavagePredictor predictor;
    CCleavageFeatureMatrix matrix;
    // 2^59 samples of eight bytes are 2^62 bytes. A much larger count would not do: past its
    // maximum size a std::vector throws std::length_error, which is not a std::bad_alloc.
    EXPECT_THROW(predictor.CalculateTestFeatures(kPeptides, OneProtein("MAKPGRSTK"), matrix, std::size_t{1} << 59, reporter),
                 std::bad_alloc);
    // The count is also far from the six real samples, yet no wrong sample number is reported: the
    // allocation fails before any such check can speak.
    EXPECT_TRUE(reporter.Empty());
#endif
}
