// The prediction step of the cleavage phase: site predictions handed to the peptides in sample
// order, the product formula, the probability file, the copy to the identified peptides, the
// console lines of the whole step and the ways it fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>

#include "cleavage/CleavageFeatureMatrix.h"
#include "cleavage/CleavagePrediction.h"
#include "cleavage/CleavagePredictor.h"
#include "cleavage/NineMerCode.h"
#include "results/CleavageModelFile.h"
#include "cleavage/predictor/SitePredictor.h"
#include "common/RunReporter.h"
#include "results/CleavageFiles.h"
#include "results/OutputCatalogue.h"
#include "tests/TestSupport.h"
#include "tests/reference/DenseCleavage.h"
#include "input/Records.h"

using namespace testsupport;

namespace {

// Builds a digested peptide with just the fields the prediction step needs. A blank cNext marks a
// peptide that ends its protein, whose right end then takes no prediction; vInner holds the
// zero-based positions of the uncut sites inside the sequence, so {1} in AKPGR is its K.
CPeptide Peptide(const std::string& strSequence, char cNext, const std::vector<int>& vInner,
                 const std::string& strProtein = "P1", int iProteinIndex = 0)
{
    CPeptide peptide;
    peptide.m_strSequence = strSequence;
    peptide.m_strProteinName = strProtein;
    peptide.m_iProteinIndex = iProteinIndex;
    peptide.m_cNextResidue = cNext;
    // The map and the missed-cut count are filled from the same list, so they agree as long as
    // vInner repeats no position; a repeated one would collapse in the map and still be counted.
    for (int i : vInner) {
        peptide.m_mapInnerSitePro[i] = 0.0;
    }
    peptide.m_iMCSiteNum = static_cast<int>(vInner.size());
    return peptide;
}

// The protein MAKPGRSTK and three of its digestion products, in this list order:
//   AKPGR: left ZZZZMAKPG, right AKPGRSTKZ, inner K at 1 ZZMAKPGRS (3 samples)
//   STK:   ends the protein: left AKPGRSTKZ only (1 sample), identified
//   MAK:   left ZZZZZMAKP, right ZZMAKPGRS (2 samples)
struct CFixture {
    CTempDir m_dir;
    std::vector<CProtein> m_vProteins;
    std::vector<CPeptide> m_vDigested;
    std::vector<CPeptide> m_vIdentified;
    CCleavagePredictor m_predictor;

    CFixture()
    {
        // The peptides keep the default protein index 0, which is this one protein. The nine-mers
        // reach past the ends of a peptide, so their outer residues have to come from this
        // sequence, with Z where it runs out.
        CProtein protein;
        protein.m_strProteinName = "P1";
        protein.m_strSequence = "MAKPGRSTK";
        m_vProteins.push_back(protein);
        m_vDigested = {Peptide("AKPGR", 'S', {1}), Peptide("STK", ' ', {}), Peptide("MAK", 'P', {})};
        m_vDigested[1].m_bIdentified = true;
        // The order differs from the digest and GGK is no digested sequence, so a copy by
        // position, or one that touches every record, shows up in the tests.
        m_vIdentified = {Peptide("STK", ' ', {}), Peptide("GGK", ' ', {}), Peptide("MAK", 'P', {})};
        // 0.3 is none of the probabilities the model below can give these peptides (0.045, 0.5 and
        // 0.81), so a record that still holds 0.3 was not written to.
        m_vIdentified[0].m_dCleavagePro = 0.3;
        m_vIdentified[1].m_dCleavagePro = 0.3;
        m_predictor.m_strResultPath = m_dir.Str();
        m_predictor.m_iFeatureNum = 168;
    }

    // A model that gives a site 0.9 when its nine-mer starts with Z and 0.5 otherwise.
    void WriteModel()
    {
        // The other weights and the bias have to be zero for this to work: a sum of 0 gives 1 / (1
        // + 1) = 0.5, and a sum of log 9 gives 1 / (1 + 1/9) = 0.9.
        CCleavageModel model;
        model.m_vWeights[20] = std::log(9.0);
        // A failed assertion leaves this function alone, not the calling test, which would then go
        // on without a model file.
        ASSERT_NO_THROW(WriteCleavageModel(m_dir.File("CleavageModel.mat"), model));
    }
    // The file name is spelled out here while the step takes it from the catalogue, so comparing
    // the two paths also pins the catalogue's name.
    std::string OutPath() const { return m_dir.File("AllPepCleavageProsUsedInDetectModel.txt"); }
};

const std::string kHeader = "Peptide Sequence\tProtein Id\tIfIdentified\tCleavage Probability\tL_NineMer\t"
                            "L_NineMer_Pro\tR_NineMer\tR_NineMer_Pro\tM_NineMers\tM_NineMer_Pros\tMissing Cut Number\n";

// The console lines of the step, in order.
// The prediction step as the cleavage phase takes it: predict, write the probabilities, copy them to
// the identified peptides.
void PredictionStep(CFixture& fixture, CRunReporter& reporter)
{
    // The model is loaded while the arguments are evaluated, so a missing or unreadable model ends
    // the step before any peptide is predicted. Its name has no folder: the caller must already be
    // in the directory that holds the model.
    RunCleavagePrediction(fixture.m_predictor, LoadSitePredictor(kCleavageModelFileName), fixture.m_vDigested,
                          fixture.m_vProteins, reporter);
    const std::string strPath = OutputPath(fixture.m_predictor.m_strResultPath, EOutputFile::AllPepCleavagePros);
    // A file that cannot be opened ends the step here, so neither the line that reports the save
    // nor the copy to the identified peptides follows.
    SaveAllPepCleavagePros(strPath, fixture.m_vDigested, fixture.m_vProteins);
    reporter.Report("Save cleavage probability of all digested peptides into " + strPath + " \n");
    CopyCleavageProsToIdentified(fixture.m_vIdentified, fixture.m_vDigested);
}

// Only the sample number and the path vary; the rest is compared byte for byte, so any change to a
// message of the step, its spelling included, has to be made here as well.
std::string StepConsole(int iSampleNum, const std::string& strOutPath)
{
    return "The number of sampes is " + std::to_string(iSampleNum) +
           "\n"
           "Calculated the features for the digested peptides.\n"
           "Predict the cleavage probability for the digested peptides.\n"
           "Get the predicted y\n"
           "Terminate the Clevra\n"
           "Setting cleavage site pros\n"
           "SetCleavageSitePro\n"
           "free(pCleavageFeatures);\n"
           "free(pPredicty)\n"
           "Save cleavage probability of all digested peptides into " +
           strOutPath + " \n";
}

} // namespace

TEST(SetCleavageSitePro, ProductOfTheEndsCutAndTheInnerSitesNot)
{
    CConsoleLogReporter reporter;
    std::vector<CPeptide> vPeptides = {
        Peptide("AAKAAR", 'G', {2}),     // left 0.9, right 0.8, inner 0.25: 0.8 x 0.9 x 0.75
        Peptide("GGGR", ' ', {}),        // ends the protein: right 1, left 0.7 alone
        Peptide("KAAARAK", 'A', {0, 4}), // both ends 1, inner 0.5 and 0.5: halved twice
    };
    // Read peptide by peptide as left, right, inner, leaving out a right end that closes the
    // protein: the first peptide takes entries 0 to 2, GGGR only entry 3, and KAAARAK entries 4 to
    // 7, which uses up all 8.
    const double aPredicty[] = {0.9, 0.8, 0.25, 0.7, 1.0, 1.0, 0.5, 0.5};
    CCapture capture;
    SetCleavageSitePro(aPredicty, 8, vPeptides, reporter);
    EXPECT_EQ(capture.Console(), "Setting cleavage site pros\n");
    // This progress line goes to the console only; the log stays empty.
    EXPECT_EQ(capture.Log(), "");

    EXPECT_EQ(vPeptides[0].m_dLeftSitePro, 0.9);
    EXPECT_EQ(vPeptides[0].m_dRightSitePro, 0.8);
    EXPECT_EQ(vPeptides[0].m_mapInnerSitePro.at(2), 0.25);
    // Three factors are multiplied, so the last bits may differ from the literal 0.54. The other
    // values are plain copies or products that come out exact, such as 0.5 x 0.5, and are compared
    // for equality.
    EXPECT_DOUBLE_EQ(vPeptides[0].m_dCleavagePro, 0.54);
    EXPECT_EQ(vPeptides[1].m_dLeftSitePro, 0.7);
    EXPECT_EQ(vPeptides[1].m_dRightSitePro, 1.0);
    EXPECT_EQ(vPeptides[1].m_dCleavagePro, 0.7);
    EXPECT_EQ(vPeptides[2].m_mapInnerSitePro.at(0), 0.5);
    EXPECT_EQ(vPeptides[2].m_mapInnerSitePro.at(4), 0.5);
    EXPECT_EQ(vPeptides[2].m_dCleavagePro, 0.25);
}

TEST(SetCleavageSitePro, NeverReadsPastThePredictions)
{
    CConsoleLogReporter reporter;
    // Records that claim more sites than were predicted (the inner map and the count disagree).
    std::vector<CPeptide> vPeptides = {Peptide("AAKAAR", 'G', {2})};
    // Enough for the left and the right end; the inner site at 2 would need a third value, one
    // past the end of the array.
    const double aPredicty[] = {0.9, 0.8};
    CCapture capture;
    EXPECT_EQ(StatusOf([&] { SetCleavageSitePro(aPredicty, 2, vPeptides, reporter); }), -1);
    EXPECT_EQ(capture.Log(), "Error:\tThe digested peptides hold more cleavage sites than the 2 predicted.\n");
}

TEST(CopyCleavageProsToIdentified, OnlyDigestedSequencesChange)
{
    std::vector<CPeptide> vDigested = {Peptide("AAK", 'A', {}), Peptide("CCR", 'A', {})};
    vDigested[0].m_dCleavagePro = 0.25;
    // A probability of zero is a result like any other: CCR must go from 0.5 to 0.0, not keep its
    // old value as if nothing had been predicted.
    vDigested[1].m_dCleavagePro = 0.0;
    std::vector<CPeptide> vIdentified = {Peptide("CCR", 'A', {}), Peptide("GGK", 'A', {}), Peptide("AAK", 'A', {})};
    for (CPeptide& peptide : vIdentified) {
        peptide.m_dCleavagePro = 0.5;
    }
    CopyCleavageProsToIdentified(vIdentified, vDigested);
    EXPECT_EQ(vIdentified[0].m_dCleavagePro, 0.0);
    EXPECT_EQ(vIdentified[1].m_dCleavagePro, 0.5); // from the training half only: keeps its value
    EXPECT_EQ(vIdentified[2].m_dCleavagePro, 0.25);
}

TEST(CleavagePredictionStep, ConsoleLinesFileAndProbabilities)
{
    CFixture fixture;
    fixture.WriteModel();
    // The step opens the model by its bare file name, so the test has to run inside the fixture's
    // directory.
    CInDirectory inDir(fixture.m_dir.Str());
    ASSERT_TRUE(inDir.Ok());
    CCapture capture;
    CConsoleLogReporter reporter;
    ASSERT_EQ(StatusOf([&] {
                  PredictionStep(fixture, reporter);
              }),
              kNoEnd);
    // Six samples: three for AKPGR, one for STK and two for MAK.
    EXPECT_EQ(capture.Console(), StepConsole(6, fixture.OutPath()));
    // Of all the lines on the console, only the one sent through Report also reaches the log.
    EXPECT_EQ(capture.Log(), "Save cleavage probability of all digested peptides into " + fixture.OutPath() + " \n");

    // AKPGR: 0.5 x 0.9 x (1 - 0.9); STK: 1 x 0.5; MAK: 0.9 x 0.9.
    EXPECT_NEAR(fixture.m_vDigested[0].m_dCleavagePro, 0.045, 1e-12);
    EXPECT_NEAR(fixture.m_vDigested[1].m_dCleavagePro, 0.5, 1e-12);
    EXPECT_NEAR(fixture.m_vDigested[2].m_dCleavagePro, 0.81, 1e-12);
    // Rows keep the digest's order. STK shows its right nine-mer with probability 1 although that
    // end is no sample, each inner site is followed by a semicolon, and a peptide without inner
    // sites leaves both of those cells empty.
    EXPECT_EQ(ReadFile(fixture.OutPath()), kHeader +
                                               "AKPGR\tP1\t0\t0.045\tZZZZMAKPG\t0.9\tAKPGRSTKZ\t0.5\tZZMAKPGRS;\t0.9;\t1\n"
                                               "STK\tP1\t1\t0.5\tAKPGRSTKZ\t0.5\tGRSTKZZZZ\t1\t\t\t0\n"
                                               "MAK\tP1\t0\t0.81\tZZZZZMAKP\t0.9\tZZMAKPGRS\t0.9\t\t\t0\n");
    // Exact equality holds because the value is copied, not computed again; GGK has no digested
    // counterpart and keeps its 0.3.
    EXPECT_EQ(fixture.m_vIdentified[0].m_dCleavagePro, fixture.m_vDigested[1].m_dCleavagePro);
    EXPECT_EQ(fixture.m_vIdentified[1].m_dCleavagePro, 0.3);
    EXPECT_EQ(fixture.m_vIdentified[2].m_dCleavagePro, fixture.m_vDigested[2].m_dCleavagePro);

}

TEST(CleavagePredictionStep, NoSampleGivesAHeaderOnlyFile)
{
    CFixture fixture;
    fixture.WriteModel();
    // The model is still loaded and every console line still appears, with a sample number of 0;
    // an empty digest is no error.
    fixture.m_vDigested.clear();
    CInDirectory inDir(fixture.m_dir.Str());
    ASSERT_TRUE(inDir.Ok());
    CCapture capture;
    CConsoleLogReporter reporter;
    ASSERT_EQ(StatusOf([&] {
                  PredictionStep(fixture, reporter);
              }),
              kNoEnd);
    EXPECT_EQ(capture.Console(), StepConsole(0, fixture.OutPath()));
    EXPECT_EQ(ReadFile(fixture.OutPath()), kHeader);
    EXPECT_EQ(fixture.m_vIdentified[0].m_dCleavagePro, 0.3);
}

TEST(CleavagePredictionStep, AFailingModelOrFileEndsTheRun)
{
    struct Case {
        const char* pName;
        // Runs before the test enters the directory and leaves it with no model, a broken one, or
        // a good one with nowhere to write the result.
        std::function<void(CFixture&)> fnPrepare;
        std::string strMessage; // '@' stands for the result directory
    };
    const Case aCases[] = {
        {"no model", [](CFixture&) {}, "Error:\tThe cleavage predictor failed: CleavageModel.mat does not exist\n"},
        {"not a MAT-file", [](CFixture& f) { WriteFile(f.m_dir.File("CleavageModel.mat"), "model"); },
         "Error:\tThe cleavage predictor failed: CleavageModel.mat is not a MAT-file of level 5 or later\n"},
        {"result directory gone",
         [](CFixture& f) {
             // A good model is needed here, so that the prediction succeeds and the failure comes
             // from opening the output file.
             f.WriteModel();
             f.m_predictor.m_strResultPath = f.m_dir.File("gone");
         },
         "Cannot open @/gone/AllPepCleavageProsUsedInDetectModel.txt\n"},
    };
    for (const Case& c : aCases) {
        CFixture fixture;
        c.fnPrepare(fixture);
        CInDirectory inDir(fixture.m_dir.Str());
        ASSERT_TRUE(inDir.Ok());
        CCapture capture;
        CConsoleLogReporter reporter;
        EXPECT_EQ(StatusOf([&] {
                      PredictionStep(fixture, reporter);
                  }),
                  -1)
            << c.pName;
        std::string strMessage = c.strMessage;
        if (strMessage.find('@') != std::string::npos) {
            strMessage.replace(strMessage.find('@'), 1, fixture.m_dir.Str());
        }
        const std::string strConsole = capture.Console();
        // Without this check a console text shorter than the message would make the unsigned
        // subtraction below wrap around.
        ASSERT_GE(strConsole.size(), strMessage.size()) << c.pName;
        // Only the end is compared, because the lines before it depend on how far the step got: in
        // the last case the whole prediction has already been reported.
        EXPECT_EQ(strConsole.substr(strConsole.size() - strMessage.size()), strMessage) << c.pName;
        EXPECT_EQ(capture.Log().substr(capture.Log().size() - strMessage.size()), strMessage) << c.pName;
        // In the last case STK already has its predicted 0.5 in the digest, so the 0.3 shows that
        // the copy is not reached once the save has failed.
        EXPECT_EQ(fixture.m_vIdentified[0].m_dCleavagePro, 0.3) << c.pName;
    }
}

TEST(CleavagePredictionStep, SparseAndDenseSamplesPredictAlike)
{
    // The model file's letter order is the encoding's.
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(CleavageLetterIndex(kCleavageModelLetterOrder[i]), i) << kCleavageModelLetterOrder[i];
    }
    CTempDir dir;
    // A fixed seed gives the same weights and samples on each run, so a failing sample number can
    // be found again.
    std::mt19937 engine(11);
    std::uniform_real_distribution<double> weight(-4.0, 4.0);
    CCleavageModel model;
    for (double& d : model.m_vWeights) {
        d = weight(engine);
    }
    model.m_dBias = weight(engine);
    ASSERT_NO_THROW(WriteCleavageModel(dir.File("m.mat"), model));
    // Reading the model back from its file puts the file's weight order under test along with the
    // prediction.
    const CSitePredictor predictor = CSitePredictor::FromFile(dir.File("m.mat"));

    CCleavageFeatureMatrix matrix;
    matrix.m_vSamples.resize(3000);
    for (CNineMerCode& code : matrix.m_vSamples) {
        for (std::uint8_t& iLetter : code) {
            // 22 outcomes: 0 to 20 are the letters of the table, and 21 is turned into kNoLetter,
            // so positions without a letter are compared too.
            const unsigned i = engine() % 22;
            iLetter = i == 21 ? kNoLetter : static_cast<std::uint8_t>(i);
        }
    }
    // ExpandSamples fills 168 values for each sample, so the buffer must have room for all samples
    // before the call.
    std::vector<double> vDense(matrix.SampleNum() * 168);
    ExpandSamples(matrix, 0, matrix.SampleNum(), vDense.data());
    std::vector<double> vFromSparse(matrix.SampleNum());
    std::vector<double> vFromDense(matrix.SampleNum());
    ASSERT_NO_THROW(predictor.Predict(matrix, vFromSparse.data()));
    std::string strReason;
    ASSERT_TRUE(PredictSiteProbabilities(predictor, vDense.data(), matrix.SampleNum(), vFromDense.data(), strReason)) << strReason;
    for (size_t k = 0; k < matrix.SampleNum(); ++k) {
        // Equal to the last bit, not merely close: a change in the order in which one of the two
        // paths adds its weights can already break this.
        ASSERT_EQ(vFromSparse[k], vFromDense[k]) << "sample " << k;
        ASSERT_GE(vFromSparse[k], 0.0);
        ASSERT_LE(vFromSparse[k], 1.0);
    }

    // A letter index outside the table cannot come from the encoding; it is refused, not read.
    matrix.m_vSamples[7][3] = 21;
    EXPECT_EQ(ThrownReason([&] { predictor.Predict(matrix, vFromSparse.data()); }),
              "site sample 7 holds a letter outside the letter table");
}

TEST(CopyCleavageProsToIdentified, ThreadsGiveEachSequenceTheProbabilityOfItsFirstDigestedPeptide)
{
    // Many blocks of digested peptides; sequences repeat among the identified peptides and, once,
    // in the digest, where the first one counts.
    std::vector<CPeptide> vDigested;
    for (int i = 0; i < 30000; ++i) {
        vDigested.push_back(Peptide("PEP" + std::to_string(i) + "K", 'A', {}));
        // Each sequence gets a value of its own, so a probability taken from the wrong peptide
        // cannot pass unnoticed.
        vDigested.back().m_dCleavagePro = i / 30000.0;
    }
    // The first PEP7K has 7 / 30000, and the identified peptide at i = 1 asks for it; a lookup in
    // which the later entry wins would give 0.75 instead.
    vDigested.push_back(Peptide("PEP7K", 'A', {}));
    vDigested.back().m_dCleavagePro = 0.75;
    std::vector<CPeptide> vIdentified;
    for (int i = 0; i < 12000; ++i) {
        // Every third one is no digested sequence; sequences come back in a later part of the list.
        const int iSequence = i % 3 == 2 ? 100000 + i : (i * 7) % 20000;
        vIdentified.push_back(Peptide("PEP" + std::to_string(iSequence) + "K", 'A', {}));
        // No probability is negative, so -1 marks the records that were left alone.
        vIdentified.back().m_dCleavagePro = -1.0;
    }
    for (const int iThreadNum : {1, 3}) {
        // Each thread count starts from an untouched list; otherwise values copied by the first
        // run could hide records that the second one missed.
        std::vector<CPeptide> vCopy = vIdentified;
        CopyCleavageProsToIdentified(vCopy, vDigested, iThreadNum);
        for (int i = 0; i < 12000; ++i) {
            // The same division as in the digest, so the doubles match exactly: i = 10 gives 70 /
            // 30000, while i = 2 asks for PEP100002K, beyond the 30000 digested names, and stays
            // at -1.
            const double dExpected = i % 3 == 2 ? -1.0 : ((i * 7) % 20000) / 30000.0;
            ASSERT_EQ(vCopy[static_cast<size_t>(i)].m_dCleavagePro, dExpected) << i << ", " << iThreadNum << " threads";
        }
    }
}
