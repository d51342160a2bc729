// The training peptide lists, the flanking residues and the peptide context.
#include <gtest/gtest.h>

#include "detectability/DetectabilityPredictor.h"
#include "results/DetectabilityFiles.h"
#include "tests/TestSupport.h"
#include "detectability/PeptideContext.h"
#include "tests/RecordBuilders.h"

using namespace testsupport;

namespace {

// The tests below use the predictor for SetFlankingResidues; the save functions are free functions
// that take a full path, so the result path set here does not decide where they write.
CDetectabilityPredictor MakePredictor(const CTempDir& dir)
{
    CDetectabilityPredictor predictor;
    predictor.m_iFeatureNum = kDetectabilityRowValueNum;
    predictor.m_Parameters.m_strResultPath = dir.Str();
    return predictor;
}

} // namespace

// SavePeptideList writes a line per peptide, the sequence, a tab and the probability with at most
// six significant digits. Thus 0.123456789 is rounded to 0.123457, 0.00001234567 switches to the
// exponent form 1.23457e-05, and 0.0 and 1.0 lose their decimal point.
TEST(PeptideLists, ProbabilitiesInShortGeneralNotation)
{
    CTempDir dir;
    const CDetectabilityPredictor predictor = MakePredictor(dir);
    const std::vector<CPeptide> vPeptides = {
        MakePeptide("AAAK", "P", 0.123456789),   MakePeptide("CCCR", "P", 0.0), MakePeptide("DDDK", "P", 1.0),
        MakePeptide("EEEK", "P", 0.00001234567), MakePeptide("FFFK", "P", 0.5),
    };
    CCapture capture;
    SavePeptideList(dir.File("HighDetectedPeptides0.txt"), vPeptides);
    EXPECT_EQ(ReadFile(dir.File("HighDetectedPeptides0.txt")),
              "AAAK\t0.123457\nCCCR\t0\nDDDK\t1\nEEEK\t1.23457e-05\nFFFK\t0.5\n");
    // No message on success.
    EXPECT_EQ(capture.Console(), "");
    EXPECT_EQ(capture.Log(), "");

    // An empty list must still create its file. Existence is checked apart from the content, so
    // the test does not depend on what ReadFile gives for a missing file.
    SavePeptideList(dir.File("LowDetectedPeptides0.txt"), {});
    EXPECT_TRUE(std::filesystem::exists(dir.File("LowDetectedPeptides0.txt")));
    EXPECT_EQ(ReadFile(dir.File("LowDetectedPeptides0.txt")), "");
}

// The parent directory is never created, so opening the file fails. This list ends the run with
// status -1, while the training lists further down report the same failure and return.
TEST(PeptideLists, AListThatCannotBeCreatedEndsTheRun)
{
    CTempDir dir;
    const CDetectabilityPredictor predictor = MakePredictor(dir);
    const std::string strPath = dir.File("no-such-dir") + "/HighDetectedPeptides0.txt";
    CCapture capture;
    EXPECT_EQ(StatusOf([&] { SavePeptideList(strPath, {MakePeptide("AAAK", "P")}); }), -1);
    EXPECT_EQ(capture.Console(), "Cannot open " + strPath + "\n");
    EXPECT_EQ(capture.Log(), "Cannot open " + strPath + "\n");
}

// Order matters here: SetFlankingResidues changes the records in place, and
// SaveTrainPeptidesForPeptideSieve writes those flanks around each sequence. Saved before that
// step, PEPTIDEK would lack its R and A. SaveTrainPeptides writes only sequence and label, so it
// can run first. P1 occurs twice among the proteins, and the expected flanks come from the first
// entry, as the second holds no PEPTIDEK.
TEST(TrainPeptides, HighThenLowWithLabelsAndFlanks)
{
    CTempDir dir;
    const CDetectabilityPredictor predictor = MakePredictor(dir);
    // PEPTIDEK at position 5, between R (4) and A (13).
    const std::vector<CProtein> vProteins = {
        MakeProtein("P1", "MAGERPEPTIDEKAGGG"),
        MakeProtein("P2", "STARTKMIDDLEKENDR"),
        MakeProtein("P1", "QQQQQQQQQQQQQQQQQ"),
    };
    std::vector<CPeptide> vHigh = {
        MakePeptide("PEPTIDEK", "P1"), MakePeptide("STARTK", "P2"), // first residues of its protein
        MakePeptide("ENDR", "P2"),                                  // last residues of its protein
    };
    std::vector<CPeptide> vLow = {
        MakePeptide("MIDDLEK", "P2"), MakePeptide("GONEK", "P9"), // protein not in the list
        MakePeptide("ABSENTK", "P1"),                             // not in its protein
    };
    // Flanks a record already holds stay when its protein cannot be searched.
    vLow[1].m_cPreResidue = 'K';
    vLow[1].m_cNextResidue = 'L';

    CCapture capture;
    CConsoleLogReporter reporter;
    const std::string strTrain = dir.File("PeptidesInTrainSet.txt");
    const std::string strSieve = dir.File("PeptidesInTrainSet_PeptideSieve.txt");
    SaveTrainPeptides(strTrain, vHigh, vLow, reporter);
    predictor.SetFlankingResidues(vHigh, vProteins);
    predictor.SetFlankingResidues(vLow, vProteins);
    SaveTrainPeptidesForPeptideSieve(strSieve, vHigh, vLow, reporter);

    EXPECT_EQ(ReadFile(strTrain), "PEPTIDEK\t1\nSTARTK\t1\nENDR\t1\nMIDDLEK\t0\nGONEK\t0\nABSENTK\t0\n");
    // A space stands for a missing neighbour and is part of the line, so STARTK begins with one
    // and ENDR has one before the tab. GONEK shows the K and L set by hand above, since P9 matches
    // no protein.
    EXPECT_EQ(ReadFile(strSieve), "RPEPTIDEKA\t1\n STARTKM\t1\nKENDR \t1\nKMIDDLEKE\t0\nKGONEKL\t0\n ABSENTK \t0\n");
    const std::string strMessages =
        "Save the training peptides into " + strTrain + "\n" + "Save the training peptides into " + strSieve + "\n";
    // The comparison is exact and the capture spans the flank searches too, so GONEK and ABSENTK
    // must pass through them without a message.
    EXPECT_EQ(capture.Console(), strMessages);
    EXPECT_EQ(capture.Log(), strMessages);
}

TEST(TrainPeptides, FlanksOfAwkwardProteinsAndPeptides)
{
    struct Case {
        std::string strProtein;
        std::string strPeptide;
        char cPre;
        char cNext;
    };
    // In APEPKGPEPKC the peptide starts at positions 1 and 6. The first gives the flanks A and G,
    // whereas the second would give G and C.
    const Case aCases[] = {
        {"", "PEPK", ' ', ' '},            // protein without sequence
        {"PEP", "PEPK", ' ', ' '},         // protein shorter than the peptide
        {"PEPK", "PEPK", ' ', ' '},        // the whole protein
        {"APEPKGPEPKC", "PEPK", 'A', 'G'}, // first occurrence wins
        {"APEPK", "PEPK", 'A', ' '},
        {"PEPKC", "PEPK", ' ', 'C'},
    };
    CTempDir dir;
    const CDetectabilityPredictor predictor = MakePredictor(dir);
    for (const Case& c : aCases) {
        std::vector<CPeptide> vPeptides = {MakePeptide(c.strPeptide, "P")};
        predictor.SetFlankingResidues(vPeptides, {MakeProtein("P", c.strProtein)});
        EXPECT_EQ(vPeptides[0].m_cPreResidue, c.cPre) << c.strProtein;
        EXPECT_EQ(vPeptides[0].m_cNextResidue, c.cNext) << c.strProtein;
    }
}

TEST(TrainPeptides, EmptyListsGiveEmptyFilesAndUnwritableOnesLetTheRunGoOn)
{
    CTempDir dir;
    const CDetectabilityPredictor predictor = MakePredictor(dir);
    CCapture capture;
    CConsoleLogReporter reporter;
    SaveTrainPeptides(dir.File("PeptidesInTrainSet.txt"), {}, {}, reporter);
    SaveTrainPeptidesForPeptideSieve(dir.File("PeptidesInTrainSet_PeptideSieve.txt"), {}, {}, reporter);
    EXPECT_TRUE(std::filesystem::exists(dir.File("PeptidesInTrainSet.txt")));
    EXPECT_EQ(ReadFile(dir.File("PeptidesInTrainSet.txt")), "");
    EXPECT_TRUE(std::filesystem::exists(dir.File("PeptidesInTrainSet_PeptideSieve.txt")));
    EXPECT_EQ(ReadFile(dir.File("PeptidesInTrainSet_PeptideSieve.txt")), "");

    const std::string strBad = dir.File("no-such-dir") + "/PeptidesInTrainSet.txt";
    const std::vector<CPeptide> vOne = {MakePeptide("AAAK", "P")};
    // Both saves share one lambda, so kNoEnd also shows that the first failure returned and let
    // the second call run.
    EXPECT_EQ(StatusOf([&] {
                  SaveTrainPeptides(strBad, vOne, vOne, reporter);
                  SaveTrainPeptidesForPeptideSieve(strBad, vOne, vOne, reporter);
              }),
              kNoEnd);
    // A search is used because the capture already holds the messages of the two successful saves.
    // The two failure lines must be adjacent, which rules out a "Save the training peptides"
    // message after the first failure.
    EXPECT_NE(capture.Console().find("Cannot open " + strBad + "\nCannot open " + strBad + "\n"), std::string::npos);
    EXPECT_NE(capture.Log().find("Cannot open " + strBad + "\nCannot open " + strBad + "\n"), std::string::npos);
}

TEST(PeptideContext, UpToFifteenResiduesEachSideClippedAtTheEnds)
{
    // 40 residues, every one different enough to place the cut by eye.
    const std::string strProtein = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    CProtein protein = MakeProtein("P", strProtein);
    struct Case {
        std::string strPeptide;
        std::string strContext;
    };
    // With 40 residues, the context runs from max(0, position - 15) up to, but not including,
    // min(40, position + length + 15). For "efg" at position 30 that is 15 to 40, or 25 residues.
    // The search must respect case: "EFG" at position 4 would give a context starting at A.
    const Case aCases[] = {
        // At position 3: the context starts at the protein's first residue.
        {"DEFG", "ABCDEFGHIJKLMNOPQRSTUV"},
        // 10 residues from the end: the context ends at the last residue.
        {"efg", "PQRSTUVWXYZabcdefghijklmn"},
        // Room on both sides: 15 + 3 + 15 residues.
        {"TUV", "EFGHIJKLMNOPQRSTUVWXYZabcdefghijk"},
        // Exactly 15 before it.
        {"PQR", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefg"},
        // A "{" ends the peptide text used for the search.
        {"TUV{ox}", "EFGHIJKLMNOPQRSTUVWXYZabcdefghijk"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", strProtein},
    };
    CCapture capture;
    CConsoleLogReporter reporter;
    for (const Case& c : aCases) {
        EXPECT_EQ(GetPeptideContext(protein, c.strPeptide, reporter), c.strContext) << c.strPeptide;
    }
    EXPECT_EQ(capture.Console(), "");
}

// The result is the four-letter text NULL, not an empty string. The modification is cut off before
// the search, so the message names WWWK. Unlike a file that cannot be opened, this failure reaches
// the console but not the log.
TEST(PeptideContext, APeptideNotInItsProteinGivesNullAndTwoConsoleLines)
{
    CProtein protein = MakeProtein("P", "MAGERPEPTIDEKA");
    CCapture capture;
    CConsoleLogReporter reporter;
    EXPECT_EQ(GetPeptideContext(protein, "WWWK{mod}", reporter), "NULL");
    EXPECT_EQ(capture.Console(),
              "Cannot find peptide WWWK in protein MAGERPEPTIDEKA\nThe protein sequence is MAGERPEPTIDEKA\n");
    EXPECT_EQ(capture.Log(), "");
}
