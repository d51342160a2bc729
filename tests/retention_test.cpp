// The retention time model's parts: the alignment of runs, the pooled medians, the protein-grouped
// folds, the figures, the features, the model and its file, and the schedule of an assay.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "assay/RetentionSchedule.h"
#include "input/Protein.h"
#include "results/AssaySchedule.h"
#include "results/RetentionModelFiles.h"
#include "retention/PeptideForms.h"
#include "retention/RetentionFeatures.h"
#include "retention/RetentionTraining.h"
#include "retention/RetentionValidation.h"
#include "retention/RunAlignment.h"
#include "tests/TestSupport.h"

namespace {

// The charge is fixed at 2 and the modified sequence is left at its default, so a test that needs
// a modified form sets that field afterwards, as the pooling test does.
CRetentionObservation Observation(const std::string& strSequence, const std::string& strRun, double dMinutes)
{
    CRetentionObservation observation;
    observation.m_strSequence = strSequence;
    observation.m_strRun = strRun;
    observation.m_iCharge = 2;
    observation.m_dRetentionTime = dMinutes;
    return observation;
}

// A synthetic set whose times follow the residues: proteins of four tryptic peptides each, the
// time of a peptide a sum of residue coefficients with a little deterministic noise.
struct CSyntheticSet {
    std::vector<CProtein> m_vProteins;
    // Kept in generation order, four for each protein: entries 4p to 4p + 3 belong to protein p.
    // The fold test relies on this when it picks the first peptide of a protein by index.
    std::vector<CRetentionObservation> m_vObservations;
};

// Proteins are built one after another from one number sequence, so a smaller set is the beginning
// of a larger one: the 30 proteins of one test are the first 30 of another's 60.
CSyntheticSet MakeSyntheticSet(int iProteinNum)
{
    // K and R are left out, so the K appended to each peptide is its only tryptic site and the
    // protein's sequence cuts back into exactly these peptides.
    static const std::string kResidues = "ACDEFGHILMNPQSTVWY";
    // A fixed seed makes each call return the same set, so the error limits asserted below cannot
    // fail by chance from one run to the next.
    unsigned iState = 12345;
    const auto fnNext = [&iState]() {
        // A linear congruential step: the unsigned product wraps by definition, which a signed one
        // would not. The result is taken from bit 16 upwards, because the low bits of such a
        // generator repeat after short periods. Values run from 0 to 32767.
        iState = iState * 1103515245u + 12345u;
        return (iState >> 16) & 0x7fffu;
    };
    CSyntheticSet set;
    for (int p = 0; p < iProteinNum; ++p) {
        CProtein protein;
        protein.m_strProteinName = "P" + std::to_string(p);
        for (int k = 0; k < 4; ++k) {
            std::string strPeptide;
            // Seven to sixteen random residues; with the final K a peptide is 8 to 17 long.
            const int iLength = 7 + static_cast<int>(fnNext() % 10);
            for (int i = 0; i < iLength; ++i) {
                strPeptide += kResidues[fnNext() % kResidues.size()];
            }
            strPeptide += 'K';
            protein.m_strSequence += strPeptide;
            // Steps of a hundredth from -0.50 to +0.49 minutes. This bounds how well a model can
            // do on held-out peptides, and the accuracy test's limit of one minute is set against
            // it.
            const double dNoise = static_cast<double>(fnNext() % 100) / 100.0 - 0.5;
            const double dMinutes = 5.0 + 1.5 * HydrophobicitySum(strPeptide) + dNoise;
            set.m_vObservations.push_back(Observation(strPeptide, "run1", dMinutes));
        }
        set.m_vProteins.push_back(std::move(protein));
    }
    return set;
}

} // namespace

TEST(RetentionAlignment, MonotoneMapPoolsViolatorsAndContinuesWithTheLine)
{
    // (1,4) and (2,2) violate the order and pool into (1.5, 3); beyond the knots the least-squares
    // slope of all four points, 8 / 5.
    const CMonotoneMap map = FitMonotoneMap({{0.0, 0.0}, {1.0, 4.0}, {2.0, 2.0}, {3.0, 6.0}});
    // The knots are (0, 0), (1.5, 3) and (3, 6), so the map rises by 2 per unit between them and
    // by 1.6 outside. At 4 that gives 6 + 1.6 = 7.6, and at -1 it gives -1.6; carrying on with the
    // inner slope would give 8 and -2, so the last two cases tell the slopes apart.
    const std::vector<std::pair<double, double>> vCases = {{0.0, 0.0}, {0.75, 1.5}, {1.5, 3.0},  {2.25, 4.5},
                                                           {3.0, 6.0}, {4.0, 7.6},  {-1.0, -1.6}};
    for (const auto& [dX, dExpected] : vCases) {
        EXPECT_NEAR(map.Apply(dX), dExpected, 1e-12) << "at " << dX;
    }
}

TEST(RetentionAlignment, TwoRunsWithAKnownShiftAndSlopeLineUp)
{
    // Run B elutes every peptide at (t_A - 5) / 2: the map must give t_A back, inside and beyond the
    // shared peptides, and the medians over the runs must be run A's times.
    std::vector<CRetentionObservation> vObservations;
    // Twenty-five shared peptides, above the minimum of 20 handed to the pooling below. Run A's
    // times go from 10 to 82 and run B's from 2.5 to 38.5.
    for (int i = 0; i < 25; ++i) {
        const std::string strSequence = "PEPTIDE" + std::string(1, static_cast<char>('A' + i)) + "K";
        const double dA = 10.0 + 3.0 * i;
        vObservations.push_back(Observation(strSequence, "A", dA));
        vObservations.push_back(Observation(strSequence, "B", (dA - 5.0) / 2.0));
    }
    // Run A sees one peptide three times (its median is 11); run B alone sees one, late.
    vObservations.push_back(Observation("ONLYAK", "A", 10.0));
    vObservations.push_back(Observation("ONLYAK", "A", 13.0));
    vObservations.push_back(Observation("ONLYAK", "A", 11.0));
    // At 60 this lies well past 38.5, the last time B shares with A, so its place on A's scale can
    // come only from the line that continues the map: 2 * 60 + 5 = 125.
    vObservations.push_back(Observation("ONLYBK", "B", 60.0));
    // Run C shares two peptides: too few to align, so it is named and left out.
    vObservations.push_back(Observation("PEPTIDEAK", "C", 1.0));
    vObservations.push_back(Observation("PEPTIDEBK", "C", 2.0));
    vObservations.push_back(Observation("ONLYCK", "C", 3.0));

    // The second argument is the least number of peptides a run must share to be aligned: B shares
    // 25 and stays, C shares 2 and goes.
    const CRetentionSet set = PoolRetentionTimes(vObservations, 20);
    // A and B hold 26 distinct peptides each, so that count alone does not settle the reference.
    // The times expected below hold only on A's scale; with B as the reference they would be
    // halved and shifted.
    EXPECT_EQ(set.m_strReferenceRun, "A");
    EXPECT_EQ(set.m_vRuns, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(set.m_vLeftOutRuns.size(), 1u);
    EXPECT_EQ(set.m_vLeftOutRuns[0].m_strRun, "C");
    // ONLYCK is not among the shared ones, since no other run holds it. A left-out run contributes
    // no peptide either, which is why ONLYCK must be missing from the pooled set.
    EXPECT_EQ(set.m_vLeftOutRuns[0].m_iSharedNum, 2u);
    std::map<std::string, CRetentionPeptide> mapPeptides;
    for (const CRetentionPeptide& peptide : set.m_vPeptides) {
        mapPeptides[peptide.m_strSequence] = peptide;
    }
    EXPECT_EQ(mapPeptides.count("ONLYCK"), 0u);
    // The median of 10, 13 and 11; a mean would give 11.33. The three sightings come from one run,
    // so they count as three observations but not as three runs.
    EXPECT_NEAR(mapPeptides.at("ONLYAK").m_dMinutes, 11.0, 1e-9);
    EXPECT_EQ(mapPeptides.at("ONLYAK").m_iObservationNum, 3);
    EXPECT_NEAR(mapPeptides.at("ONLYBK").m_dMinutes, 2.0 * 60.0 + 5.0, 1e-9);
    EXPECT_EQ(mapPeptides.at("ONLYBK").m_iRunNum, 1);
    for (int i = 0; i < 25; ++i) {
        const CRetentionPeptide& peptide = mapPeptides.at("PEPTIDE" + std::string(1, static_cast<char>('A' + i)) + "K");
        // Run B's mapped time equals run A's own, so the median of the two is that same time. A
        // wrong slope or shift would pull it away by half the mapping's error.
        EXPECT_NEAR(peptide.m_dMinutes, 10.0 + 3.0 * i, 1e-9);
        EXPECT_EQ(peptide.m_iRunNum, 2);
    }
    // The range is taken after alignment and without the left-out run: C's earliest time of 1.0
    // does not lower the start, and the end is ONLYBK's mapped 125, not its raw 60.
    EXPECT_NEAR(set.m_dFirstMinutes, 10.0, 1e-9);
    EXPECT_NEAR(set.m_dLastMinutes, 125.0, 1e-9);
}

TEST(RetentionAlignment, MedianOfOddAndEvenCounts)
{
    const std::vector<std::pair<std::vector<double>, double>> vCases = {
        {{5.0}, 5.0}, {{1.0, 3.0, 2.0}, 2.0}, {{4.0, 1.0, 3.0, 2.0}, 2.5}, {{7.0, 7.0}, 7.0}};
    // Without a reference, auto copies each pair, so Median gets a vector it is free to reorder
    // while the constant table stays as it is.
    for (auto [vValues, dExpected] : vCases) {
        EXPECT_DOUBLE_EQ(Median(vValues), dExpected);
    }
}

// Groups are the connected parts of the graph that links peptides to proteins. CCK is only in P2
// and EEK only in P3, yet they belong together because DDK is in both; comparing protein lists
// pair by pair would miss that.
TEST(RetentionFolds, ProteinsJoinedByASharedPeptideAreOneGroup)
{
    CPeptideProteins proteins;
    proteins.m_mapProteins = {{"AAK", {"P1"}}, {"BBK", {"P1"}}, {"CCK", {"P2"}}, {"DDK", {"P2", "P3"}}, {"EEK", {"P3"}}};
    std::size_t iGroupNum = 0;
    // DDK, the link, stands after both peptides it joins, so a group already given out must still
    // be merged. NONEK has no entry in the map and forms a group of its own, which makes three
    // with P1 and the joined P2 and P3.
    const std::vector<int> vGroups = PeptideGroups({"AAK", "BBK", "CCK", "EEK", "DDK", "NONEK"}, proteins, &iGroupNum);
    EXPECT_EQ(iGroupNum, 3u);
    EXPECT_EQ(vGroups[0], vGroups[1]);
    EXPECT_EQ(vGroups[2], vGroups[3]) << "P2 and P3 share DDK";
    EXPECT_EQ(vGroups[2], vGroups[4]);
    EXPECT_NE(vGroups[0], vGroups[2]);
    EXPECT_NE(vGroups[5], vGroups[0]);
    EXPECT_NE(vGroups[5], vGroups[2]);
}

TEST(RetentionFolds, NoProteinHasPeptidesOnBothSidesOfAFold)
{
    // Proteins from the FASTA, some joined by a peptide two of them hold: every protein's peptides
    // must share one fold in the trainer's held-out table.
    CSyntheticSet set = MakeSyntheticSet(40);
    // Every fifth protein is joined to its successor: P0 with P1, P5 with P6, up to P35 with P36.
    // That gives eight joined pairs among proteins that stand alone.
    for (int p = 0; p + 1 < 40; p += 5) {
        const std::string strShared = set.m_vObservations[static_cast<size_t>(4 * p)].m_strSequence;
        // The shared peptide is appended behind the final K of the next protein, so that protein's
        // own four peptides stay intact and it gains a fifth. The observations do not change; only
        // the mapping of proteins does.
        set.m_vProteins[static_cast<size_t>(p + 1)].m_strSequence += strShared;
    }
    std::vector<std::string> vSequences;
    for (const CRetentionObservation& observation : set.m_vObservations) {
        vSequences.push_back(observation.m_strSequence);
    }
    const CPeptideProteins proteins = CPeptideProteins::FromFasta(vSequences, set.m_vProteins);
    EXPECT_EQ(proteins.m_mapProteins.at(set.m_vObservations[0].m_strSequence), (std::vector<std::string>{"P0", "P1"}));
    CRetentionTrainOptions options;
    // Few rounds are enough because only the fold assignment is checked here, not the accuracy.
    options.m_boost.m_iRounds = 5;
    options.m_boost.m_iThreads = 1;
    const CRetentionTraining training = TrainRetentionModel(set.m_vObservations, proteins, nullptr, options);
    std::map<std::string, int> mapFold;
    for (const CRetentionPrediction& row : training.m_vPredictions) {
        mapFold[row.m_strSequence] = row.m_iFold;
    }
    std::set<int> setFoldsUsed;
    for (const CProtein& protein : set.m_vProteins) {
        std::set<int> setFolds;
        for (const auto& [strSequence, vAccessions] : proteins.m_mapProteins) {
            if (std::find(vAccessions.begin(), vAccessions.end(), protein.m_strProteinName) != vAccessions.end()) {
                // The at() call throws when a mapped peptide has no prediction, so the test also
                // requires a held-out row for each of them.
                setFolds.insert(mapFold.at(strSequence));
            }
        }
        // For P1 the set takes in its own four peptides and the first of P0, so a single fold here
        // also ties P0 to P1.
        EXPECT_EQ(setFolds.size(), 1u) << protein.m_strProteinName << " is on both sides of a fold";
        setFoldsUsed.insert(setFolds.begin(), setFolds.end());
    }
    // Without this check a trainer that put everything into one fold would pass the test above.
    EXPECT_EQ(setFoldsUsed.size(), 5u);
}

TEST(RetentionFolds, ProteinsOfAFastaHoldEachSequenceWhereverItStands)
{
    // AAK is shorter than the look-up seed and stands in both proteins; PEPTIDEK starts at the
    // protein's fourth residue and again at its end; ZZZK stands nowhere.
    std::vector<CProtein> vProteins(2);
    vProteins[0].m_strProteinName = "P1";
    vProteins[0].m_strSequence = "MAAKPEPTIDEKPEPTIDEK";
    vProteins[1].m_strProteinName = "P2";
    vProteins[1].m_strSequence = "GGAAK";
    // GGAAKX is the whole of P2 plus one residue: its beginning matches, but the comparison must
    // stop at the protein's end instead of reading on.
    const CPeptideProteins proteins = CPeptideProteins::FromFasta({"AAK", "PEPTIDEK", "ZZZK", "GGAAKX"}, vProteins);
    EXPECT_EQ(proteins.m_mapProteins.at("AAK"), (std::vector<std::string>{"P1", "P2"}));
    // Two occurrences in one protein still give one accession; a repeated name would make the
    // peptide look shared.
    EXPECT_EQ(proteins.m_mapProteins.at("PEPTIDEK"), (std::vector<std::string>{"P1"}));
    EXPECT_EQ(proteins.m_mapProteins.count("ZZZK"), 0u);
    EXPECT_EQ(proteins.m_mapProteins.count("GGAAKX"), 0u) << "a sequence running past the protein's end";
}

TEST(RetentionFolds, ProteinsOfAPeptideTable)
{
    // The lines end in CR LF. The CR has to be removed, or the last column would be called
    // "Proteins" plus a CR and BBK's accession would not equal "P3".
    const std::string strTable = "Sequence\tLength\tProteins\r\nAAK\t3\tP1;P2\r\nBBK\t3\tP3\r\nCCK\t3\t\r\n";
    const CPeptideProteins proteins = CPeptideProteins::FromPeptideTable(strTable, "peptides.txt");
    EXPECT_EQ(proteins.m_mapProteins.at("AAK"), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(proteins.m_mapProteins.at("BBK"), (std::vector<std::string>{"P3"}));
    // A peptide listed with an empty protein cell keeps an entry with an empty list, unlike the
    // FASTA look-up, where a sequence found nowhere has no entry at all.
    EXPECT_TRUE(proteins.m_mapProteins.at("CCK").empty());
    // The header lacks the Proteins column. RefusalOf hands back the text of the refusal, which
    // must name the file and the header's line.
    EXPECT_NE(testsupport::RefusalOf([] {
                  CPeptideProteins::FromPeptideTable("Sequence\tLength\n", "t.txt");
              }).find("t.txt line 1"),
              std::string::npos);
}

TEST(RetentionFigures, ErrorsByHand)
{
    // Errors +1, 0, -2, 0: mean 0.75; squares 5 against 500 around the mean 15; 95 % of four peptides
    // is all four, whose errors span -2 to +1.
    const CRetentionFigures figures = MeasureRetention({0.0, 10.0, 20.0, 30.0}, {1.0, 10.0, 18.0, 30.0});
    EXPECT_EQ(figures.m_iPeptideNum, 4u);
    EXPECT_DOUBLE_EQ(figures.m_dMeanAbsoluteError, 0.75);
    // One minus the squared errors over the spread around the mean: 1 - 5 / 500.
    EXPECT_DOUBLE_EQ(figures.m_dRSquared, 0.99);
    EXPECT_DOUBLE_EQ(figures.m_dDeltaT95, 3.0);
    // Errors -0.1, +0.2, -0.3, ... +4.0: the narrowest span of 38 of the 40 leaves out two at the
    // ends, and every such choice spans 7.5 (say -3.7 to +3.8).
    std::vector<double> vObserved(40, 0.0);
    std::vector<double> vPredicted;
    for (int i = 1; i <= 40; ++i) {
        vPredicted.push_back(i % 2 == 0 ? 0.1 * i : -0.1 * i);
    }
    // A tolerance is needed here because multiples of 0.1 are not exact in binary.
    EXPECT_NEAR(MeasureRetention(vObserved, vPredicted).m_dDeltaT95, 7.5, 1e-12);
    // Errors that all lean one way, 1 .. 20 minutes late: 19 of them fit in 18 minutes (1 to 19),
    // where a window centred on the prediction would need twice 19.
    std::vector<double> vLate;
    for (int i = 1; i <= 20; ++i) {
        vLate.push_back(i);
    }
    // This pins the count as well as the position of the window: 95 % of 20 is 19 errors. Taking
    // 20 would give a span of 19 and taking 18 would give 17.
    EXPECT_DOUBLE_EQ(MeasureRetention(std::vector<double>(20, 0.0), vLate).m_dDeltaT95, 18.0);
}

TEST(RetentionFeatures, CountsLengthAndEnds)
{
    const CRetentionFeatures features(nullptr);
    const std::vector<std::string>& vNames = features.Names();
    const std::vector<float> vRow = features.Rows({"PEK"});
    // Looks a column up by its name, so the checks do not depend on the order of the columns. The
    // names and the single row share the same indices.
    const auto fnValue = [&](const std::string& strName) {
        const auto it = std::find(vNames.begin(), vNames.end(), strName);
        EXPECT_NE(it, vNames.end()) << strName;
        return vRow[static_cast<size_t>(it - vNames.begin())];
    };
    EXPECT_EQ(fnValue("count_P"), 1.0f);
    EXPECT_EQ(fnValue("count_K"), 1.0f);
    EXPECT_EQ(fnValue("count_A"), 0.0f);
    EXPECT_EQ(fnValue("length"), 3.0f);
    // Retention coefficients P 2.0, E 1.1, K -2.1.
    EXPECT_FLOAT_EQ(fnValue("hydrophobicity_sum"), 1.0f);
    EXPECT_EQ(fnValue("n1_P"), 1.0f);
    EXPECT_EQ(fnValue("n2_E"), 1.0f);
    EXPECT_EQ(fnValue("c1_K"), 1.0f);
    EXPECT_EQ(fnValue("c1_P"), 0.0f);
    // Places are counted from both ends. In a three-residue peptide P is the first from the
    // N-terminus and the third from the C-terminus, so one residue sets columns on both sides.
    EXPECT_EQ(fnValue("c3_P"), 1.0f);
    const std::vector<float> vShort = features.Rows({"AK"});
    const size_t iN3 = static_cast<size_t>(std::find(vNames.begin(), vNames.end(), "hydrophobicity_n3") - vNames.begin());
    // NaN marks a place that does not exist, so it cannot be mistaken for a residue whose
    // coefficient is a real number such as 0.
    EXPECT_TRUE(std::isnan(vShort[iN3])) << "a two-residue peptide has no third place";
}

TEST(RetentionModel, LearnsAdditiveTimesAndKeepsThemThroughItsFile)
{
    // 240 peptides of one run. Training gets an empty protein mapping below, so it must also work
    // when nothing is known about the proteins.
    const CSyntheticSet set = MakeSyntheticSet(60);
    CRetentionTrainOptions options;
    options.m_boost.m_iRounds = 50;
    options.m_boost.m_iThreads = 1;
    const CRetentionTraining training = TrainRetentionModel(set.m_vObservations, CPeptideProteins(), nullptr, options);
    // The times are a line in the coefficient sum with noise of at most 0.5 minutes: the held-out
    // errors stay near that noise, and far below those of a model that knows nothing (the spread
    // of the times is tens of minutes).
    EXPECT_LT(training.m_metrics.m_model.m_dMeanAbsoluteError, 1.0);
    EXPECT_GT(training.m_metrics.m_model.m_dRSquared, 0.98);
    // The baseline does well too because these times are made as a line in the coefficient sum;
    // the check does not ask the model to beat it.
    EXPECT_GT(training.m_metrics.m_baseline.m_dRSquared, 0.98);
    EXPECT_EQ(training.m_model.m_vRuns, (std::vector<std::string>{"run1"}));
    EXPECT_DOUBLE_EQ(training.m_model.m_dGradientMinutes,
                     training.m_model.m_dLastMinutes - training.m_model.m_dFirstMinutes);

    const std::string strJson = training.m_model.ToJson();
    const CRetentionModel loaded = CRetentionModel::FromJson(strJson, "RetentionModel.json", 1);
    EXPECT_EQ(loaded.m_mapObserved.size(), training.m_model.m_mapObserved.size());
    for (const auto& [strSequence, observed] : training.m_model.m_mapObserved) {
        // Exact equality of doubles: the JSON text must carry enough digits for each number to
        // come back as the same value. The same holds for the regressor's predictions and the
        // window below.
        EXPECT_EQ(loaded.m_mapObserved.at(strSequence).m_dMinutes, observed.m_dMinutes);
    }
    const CRetentionFeatures features(nullptr);
    // One peptide rich in strongly retained residues and one rich in weakly retained ones, so the
    // reloaded regressor is compared towards both ends of its range.
    const std::vector<float> vRows = features.Rows({"LLLLWWFFK", "DDGGSSK"});
    EXPECT_EQ(loaded.m_regressor.Predict(vRows), training.m_model.m_regressor.Predict(vRows));
    EXPECT_EQ(loaded.m_dDeltaT95, training.m_model.m_dDeltaT95);

    // Three stages of refusal: text that does not parse, JSON with a foreign format mark, and the
    // right mark with nothing behind it. The last uses the constant, so it gets past the format
    // check even if the mark changes.
    const std::vector<std::pair<std::string, std::string>> vBad = {
        {"not json", "is not JSON text"},
        {"{\"format\": \"something else\"}", "has no \"format\""},
        {std::string("{\"format\": \"") + kRetentionModelFormat + "\"}", "not a retention time model"}};
    for (const auto& [strText, strExpected] : vBad) {
        const std::string strReason = testsupport::RefusalOf([&] { CRetentionModel::FromJson(strText, "m.json", 1); });
        // Each reason must carry the name passed in, since that is what tells the user which file
        // was refused.
        EXPECT_NE(strReason.find("m.json"), std::string::npos) << strReason;
        EXPECT_NE(strReason.find(strExpected), std::string::npos) << strReason;
    }
}

TEST(RetentionModel, TooFewPeptidesOrGroupsAreRefused)
{
    std::vector<CRetentionObservation> vFew;
    for (int i = 0; i < 10; ++i) {
        vFew.push_back(Observation("PEPTIDE" + std::string(1, static_cast<char>('A' + i)) + "K", "r", i));
    }
    CRetentionTrainOptions options;
    EXPECT_NE(testsupport::RefusalOf([&] {
                  TrainRetentionModel(vFew, CPeptideProteins(), nullptr, options);
              }).find("Only 10 peptides"),
              std::string::npos);
    // Thirty-two peptides of two proteins cannot fill five folds.
    const CSyntheticSet set = MakeSyntheticSet(8);
    CPeptideProteins proteins;
    for (size_t i = 0; i < set.m_vObservations.size(); ++i) {
        // The first 16 peptides go to X and the other 16 to Y, replacing the eight generated
        // proteins. The number of peptides passes the first check, so the refusal comes from the
        // groups: a group cannot be split, and two groups reach two folds at most.
        proteins.m_mapProteins[set.m_vObservations[i].m_strSequence] = {i < 16 ? "X" : "Y"};
    }
    EXPECT_NE(testsupport::RefusalOf([&] {
                  TrainRetentionModel(set.m_vObservations, proteins, nullptr, options);
              }).find("2 protein groups, fewer than the 5 folds"),
              std::string::npos);
}

namespace {

// The time is the centre of the window and dWindow its full width, so 2.5 with a width of 2 is
// open from 1.5 to 3.5. The source is left at its default, which the schedule writes as
// "predicted".
CScheduledPrecursor Precursor(const std::string& strProtein, const std::string& strPeptide, double dMinutes, double dWindow)
{
    CScheduledPrecursor precursor;
    precursor.m_strProtein = strProtein;
    precursor.m_strPeptide = strPeptide;
    precursor.m_iCharge = 2;
    precursor.m_dMz = 500.25;
    precursor.m_dMinutes = dMinutes;
    precursor.m_dWindow = dWindow;
    return precursor;
}

} // namespace

TEST(RetentionSchedule, ConcurrencyByMinuteAndCrowdedProteins)
{
    // Windows [1.5, 3.5] (minutes 1 to 3), [2, 4] (2 and 3), [10, 10.5] (10), [2.5, 4.5] (2 to 4).
    const std::vector<CScheduledPrecursor> vPrecursors = {Precursor("X", "AAK", 2.5, 2.0), Precursor("X", "CCK", 3.0, 2.0),
                                                          Precursor("Y", "DDK", 10.25, 0.5),
                                                          Precursor("Y", "EEK", 3.5, 2.0)};
    // The second argument is the limit on precursors open at once, the 2 that the summary text
    // repeats.
    const CConcurrencyProfile profile = ConcurrencyProfile(vPrecursors, 2);
    EXPECT_EQ(profile.m_iFirstMinute, 1);
    // Entry k stands for minute 1 + k. A window counts in each minute it overlaps, but one that
    // closes exactly on a minute does not count there: [2, 4] is missing from minute 4, which
    // leaves only [2.5, 4.5]. The empty minutes 5 to 9 are kept as zeros so that the index stays a
    // minute.
    EXPECT_EQ(profile.m_vOpen, (std::vector<int>{1, 3, 3, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(profile.Peak(), 3);
    // Minutes 2 and 3 both reach 3; the earlier one is reported.
    EXPECT_EQ(profile.PeakMinute(), 2);
    // Minutes 2 and 3 hold more than the limit of 2. The zeros count towards the total, which
    // gives the "2 of 10 minutes" of the summary.
    EXPECT_EQ(profile.MinutesOver(), 2);
    // X's two peptides lie 0.5 minutes apart inside its 2-minute window; Y's lie 6.75 apart.
    const std::vector<CCrowdedProtein> vCrowded = CrowdedProteins(vPrecursors, profile);
    ASSERT_EQ(vCrowded.size(), 1u);
    EXPECT_EQ(vCrowded[0].m_strProtein, "X");
    EXPECT_EQ(vCrowded[0].m_iPeptideNum, 2);
    // This is the concurrency around X's windows, not X's own share: two of the three open
    // precursors are X's and the third is EEK of Y.
    EXPECT_EQ(vCrowded[0].m_iPeak, 3);
    const std::string strSummary = ScheduleSummaryText(vPrecursors, profile, vCrowded);
    EXPECT_NE(strSummary.find("at most 3 (minute 2), limit 2: over it in 2 of 10 minutes"), std::string::npos) << strSummary;
    EXPECT_NE(strSummary.find("  X: 2 peptides at 2.50 to 3.00 min"), std::string::npos) << strSummary;
}

TEST(RetentionSchedule, ObservedPeptidesTakeTheirMedianOthersThePrediction)
{
    const CSyntheticSet set = MakeSyntheticSet(30);
    CRetentionTrainOptions options;
    options.m_boost.m_iRounds = 20;
    options.m_boost.m_iThreads = 1;
    std::vector<CRetentionObservation> vObservations = set.m_vObservations;
    // The first peptide seen twice more, at 40 and 41: its median of 40 and the two is the middle one.
    const std::string strFirst = vObservations[0].m_strSequence;
    const double dFirst = vObservations[0].m_dRetentionTime;
    // With the original time the values are t, t + 40 and t + 41, so the median is t + 40. A
    // scheduler that used the first value, the mean (t + 27) or the prediction would miss it.
    vObservations.push_back(Observation(strFirst, "run1", dFirst + 40.0));
    vObservations.push_back(Observation(strFirst, "run1", dFirst + 41.0));
    const CRetentionTraining training = TrainRetentionModel(vObservations, CPeptideProteins(), nullptr, options);
    // A window of 0 means that none was chosen and the model's own 95 % span is used; the positive
    // value two lines on replaces it.
    const CRetentionScheduler scheduler(training.m_model, nullptr, 0.0);
    EXPECT_EQ(scheduler.Window(), training.m_model.m_dDeltaT95);
    EXPECT_EQ(CRetentionScheduler(training.m_model, nullptr, 3.0).Window(), 3.0);
    std::vector<double> vMinutes;
    std::vector<ERetentionSource> vSources;
    // The two output vectors run parallel to the peptides asked for. The second peptide was not
    // observed, so its time must come from the regressor.
    scheduler.Assign({strFirst, "LLLLWWFFK"}, vMinutes, vSources);
    EXPECT_NEAR(vMinutes[0], dFirst + 40.0, 1e-6);
    EXPECT_EQ(vSources[0], ERetentionSource::Observed);
    EXPECT_EQ(vSources[1], ERetentionSource::Predicted);
    const CRetentionFeatures features(nullptr);
    // Exact equality holds because the scheduler has to build the same feature row and ask the
    // same regressor; a separate feature set in the scheduler would show up here.
    EXPECT_EQ(vMinutes[1], training.m_model.m_regressor.Predict(features.Rows({"LLLLWWFFK"}))[0]);
}

TEST(RetentionSchedule, InclusionListAndScheduleTexts)
{
    CScheduledPrecursor first = Precursor("P1", "PEPTIDEK", 12.5, 2.0);
    // The limits come from the centre and half the width: 30 - 2.25 = 27.75 and 30 + 2.25 = 32.25.
    CScheduledPrecursor second = Precursor("P2", "AC[+57.021464]K", 30.0, 4.5);
    second.m_iCharge = 3;
    second.m_dMz = 1000.5;
    second.m_eSource = ERetentionSource::Observed;
    std::ostringstream ossList;
    WriteInclusionList(ossList, {first, second});
    // The formula and adduct columns stay empty but keep their commas, or the m/z would slide into
    // the wrong column. Masses have four decimals and minutes two.
    EXPECT_EQ(ossList.str(), "Compound,Formula,Adduct,m/z,z,t start (min),t stop (min)\n"
                             "PEPTIDEK,,,500.2500,2,11.50,13.50\n"
                             "AC[+57.021464]K,,,1000.5000,3,27.75,32.25\n");
    std::ostringstream ossQExactive;
    WriteQExactiveInclusionList(ossQExactive, {first, second});
    // Twelve columns, with the empty ones kept. The peptide goes into the last one, Comment, as
    // this layout has no compound name.
    EXPECT_EQ(ossQExactive.str(), "Mass [m/z],Formula [M],Formula type,Species,CS [z],Polarity,Start [min],End [min],"
                                  "(N)CE,(N)CE type,MSX ID,Comment\n"
                                  "500.2500,,,,2,Positive,11.50,13.50,,,,PEPTIDEK\n"
                                  "1000.5000,,,,3,Positive,27.75,32.25,,,,AC[+57.021464]K\n");
    std::ostringstream ossSchedule;
    WriteSchedule(ossSchedule, {first, second});
    EXPECT_EQ(ossSchedule.str(), std::string(kScheduleHeader) + "\n" +
                                     "P1\tPEPTIDEK\t2\t500.2500\t12.50\t2.00\t11.50\t13.50\tpredicted\n"
                                     "P2\tAC[+57.021464]K\t3\t1000.5000\t30.00\t4.50\t27.75\t32.25\tobserved\n");
    // The written text is read back, so writer and reader must agree on the columns, on the
    // bracketed peptide and on the word for the source.
    std::istringstream iss(ossSchedule.str());
    const std::vector<CScheduledPrecursor> vRead = ReadSchedule(iss, "AssaySchedule.tsv");
    ASSERT_EQ(vRead.size(), 2u);
    EXPECT_EQ(vRead[1].m_strPeptide, "AC[+57.021464]K");
    EXPECT_EQ(vRead[1].m_eSource, ERetentionSource::Observed);
    EXPECT_DOUBLE_EQ(vRead[1].m_dWindow, 4.5);
    std::istringstream issBad(std::string(kScheduleHeader) + "\nP1\tPEPK\t2\t500\t12\t2\t11\t13\tguessed\n");
    EXPECT_NE(testsupport::RefusalOf([&] { ReadSchedule(issBad, "s.tsv"); }).find("s.tsv line 2"), std::string::npos);
    // A window that would open before the injection opens at minute 0.
    EXPECT_EQ(Precursor("P3", "EEK", 1.0, 4.0).Start(), 0.0);
    std::ostringstream ossProfile;
    // The counts start at the given first minute, so they belong to minutes 4, 5 and 6. The empty
    // minute 5 gets a row of its own, which leaves no gap in the table.
    WriteConcurrency(ossProfile, 4, {1, 0, 2}, 100);
    EXPECT_EQ(ossProfile.str(), "Minute\tOpen Precursors\tMax Concurrent\n4\t1\t100\n5\t0\t100\n6\t2\t100\n");
}

TEST(RetentionResults, PredictionsTableRoundTrip)
{
    // One third has no finite decimal form and is compared exactly after reading, so the writer
    // must put out enough digits to restore the double; a rounding to six digits would fail.
    const std::vector<CRetentionPrediction> vRows = {{"PEPK", 3, 1, 12.25, 13.0, 0.1}, {"AAK", 0, 4, 1.0 / 3.0, -2.5, 7.0}};
    std::ostringstream oss;
    WriteRetentionPredictions(oss, vRows);
    std::istringstream iss(oss.str());
    const std::vector<CRetentionPrediction> vRead = ReadRetentionPredictions(iss, "p.txt");
    ASSERT_EQ(vRead.size(), 2u);
    EXPECT_EQ(vRead[1].m_strSequence, "AAK");
    EXPECT_EQ(vRead[1].m_iFold, 4);
    EXPECT_EQ(vRead[1].m_dObserved, 1.0 / 3.0);
    EXPECT_EQ(vRead[1].m_dPredicted, -2.5);
    std::istringstream issBad("Sequence\tFold\n");
    EXPECT_NE(testsupport::RefusalOf([&] { ReadRetentionPredictions(issBad, "p.txt"); }).find("p.txt line 1"),
              std::string::npos);
}

TEST(PeptideForms, EachEnginesNotationReadIntoUnimodNames)
{
    // The enumerator serves as an index into the form's array of counts. One kind is checked by
    // name for each case, and the sum over the kinds further down covers the others.
    struct CCase {
        const char* m_pModified;
        const char* m_pText;
        EModification m_eKind; // the kind counted (Other with a count of 0: none)
        int m_iNum;
    };
    const std::vector<CCase> vCases = {
        {"PEPTIDEK", "PEPTIDEK", EModification::Other, 0},
        // Mass shifts after the residue; carbamidomethylated cysteine leaves the form as it is.
        {"TVEC[+57.0214]RDPSM[+15.9949]K", "TVECRDPSM[Oxidation]K", EModification::Oxidation, 1},
        // Whole masses: M 131.040 + 15.995 = 147.035; the N-terminus's hydrogen 1.008 + acetyl 42.011.
        {"n[43]PEPM[147]K", "[Acetyl]-PEPM[Oxidation]K", EModification::Oxidation, 1},
        {"PEPKc[17]", "PEPK", EModification::Other, 0},
        {"(UniMod:1)PEPC(UniMod:4)M(UniMod:35)K", "[Acetyl]-PEPCM[Oxidation]K", EModification::Acetyl, 1},
        {"SPWC[UNIMOD:4]S[UNIMOD:21]K", "SPWCS[Phospho]K", EModification::Phospho, 1},
        {"[+229.1629]-PEPK[+229.1629]", "[TMT6plex]-PEPK[TMT6plex]", EModification::IsobaricTag, 2},
        {"_(ac)PEM(ox)K_", "[Acetyl]-PEM[Oxidation]K", EModification::Oxidation, 1},
        {"_(Acetyl (Protein N-term))AM(Oxidation (M))K_", "[Acetyl]-AM[Oxidation]K", EModification::Acetyl, 1},
        // Percolator's flanking residues and a nominal shift.
        {"K.PEPM[16]K.A", "PEPM[Oxidation]K", EModification::Oxidation, 1},
        {"Q(UniMod:28)PEPK", "Q[Gln->pyro-Glu]PEPK", EModification::PyroGlu, 1},
        // A heavy label co-elutes with its light peptide.
        {"PEPK(UniMod:259)", "PEPK", EModification::Other, 0},
        {"PEPK[+12.3456]", "PEPK[+12.3456]", EModification::Other, 1},
    };
    for (const CCase& c : vCases) {
        CPeptideForm form;
        ASSERT_TRUE(ReadPeptideForm(c.m_pModified, form)) << c.m_pModified;
        EXPECT_EQ(form.m_strText, c.m_pText) << c.m_pModified;
        EXPECT_EQ(form.m_aModificationNum[static_cast<size_t>(c.m_eKind)], c.m_iNum) << c.m_pModified;
        int iTotal = 0;
        for (int iNum : form.m_aModificationNum) {
            iTotal += iNum;
        }
        // Each modification shown opens one bracket, so the brackets must equal the sum of the
        // counts. In "[Acetyl]-PEPM[Oxidation]K" the oxidation is checked by name and the total of
        // 2 proves the acetyl was counted too; marks dropped from the text, such as
        // carbamidomethyl, must not be counted.
        EXPECT_EQ(iTotal, static_cast<int>(std::count(form.m_strText.begin(), form.m_strText.end(), '[')))
            << c.m_pModified << ": every modification counted is shown, and only those";
        // A form's own text reads back as the same form.
        CPeptideForm again;
        // The normalised text is itself valid input. Without this, a form that was stored and read
        // again could turn into a different key.
        ASSERT_TRUE(ReadPeptideForm(form.m_strText, again)) << form.m_strText;
        EXPECT_EQ(again.m_strText, form.m_strText);
        EXPECT_EQ(again.m_aModificationNum, form.m_aModificationNum) << form.m_strText;
    }
    CPeptideForm form;
    // An unclosed bracket, lower-case letters, an empty text and a modification without any
    // residue are answered with false and not with an exception.
    for (const char* pBad : {"PEP[K", "pep", "", "[+15.9949]"}) {
        EXPECT_FALSE(ReadPeptideForm(pBad, form)) << pBad;
    }
}

TEST(RetentionFeatures, ModificationsAreColumnsOfTheLinearTerm)
{
    const CRetentionFeatures features(nullptr);
    const std::vector<std::string>& vNames = features.Names();
    // The rows lie one behind the other in a single vector, so column j of the second peptide is
    // at iColumns + j.
    const std::vector<float> vRows = features.Rows({"PEPM[Oxidation]MK", "PEPMMK"});
    const size_t iColumns = static_cast<size_t>(features.ColumnNum());
    const size_t iOxidation =
        static_cast<size_t>(std::find(vNames.begin(), vNames.end(), "mod_Oxidation") - vNames.begin());
    // The linear term reads only the leading kLinearColumnNum columns, so the modification must
    // lie among them. The assertion stops the test here because the index is used right after; a
    // name not found would give an index past the end.
    ASSERT_LT(iOxidation, static_cast<size_t>(CRetentionFeatures::kLinearColumnNum));
    EXPECT_EQ(vRows[iOxidation], 1.0f);
    EXPECT_EQ(vRows[iColumns + iOxidation], 0.0f);
    // Apart from the modification, the two forms have the same features.
    for (size_t j = 0; j < iColumns; ++j) {
        if (j != iOxidation) {
            // NaN does not equal itself, so this also requires that a six-residue peptide leaves
            // no place empty.
            EXPECT_EQ(vRows[j], vRows[iColumns + j]) << vNames[j];
        }
    }
}

TEST(RetentionPooling, ModifiedFormsApartAndOnlyUnmodifiedFormsObserved)
{
    std::vector<CRetentionObservation> vObservations;
    // One to five A and one to six F give 30 distinct peptides; i = 7 gives LLGKAAAFFK. They are
    // only there to bring the set to a size that can be trained, which the few forms under test
    // would not reach.
    for (int i = 0; i < 30; ++i) {
        vObservations.push_back(Observation("LLGK" + std::string(static_cast<size_t>(i % 5 + 1), 'A') +
                                                std::string(static_cast<size_t>(i / 5 + 1), 'F') + "K",
                                            "run1", 10.0 + i));
    }
    // The plain and oxidised forms of PEPMK elute minutes apart; a carbamidomethylated cysteine
    // with or without its mark in the engine's text is one form.
    CRetentionObservation plain = Observation("PEPMK", "run1", 20.0);
    CRetentionObservation oxidised = Observation("PEPMK", "run1", 15.0);
    // The plain sequence stays PEPMK; only the modified text sets this observation apart. Where
    // that text is left unset, the plain sequence serves as the form.
    oxidised.m_strModifiedSequence = "PEPM[+15.9949]K";
    CRetentionObservation marked = Observation("ACK", "run1", 30.0);
    marked.m_strModifiedSequence = "AC[+57.0214]K";
    CRetentionObservation unmarked = Observation("ACK", "run1", 32.0);
    for (const CRetentionObservation& o : {plain, oxidised, marked, unmarked}) {
        vObservations.push_back(o);
    }
    const CRetentionSet set = PoolRetentionTimes(vObservations, 20);
    // The pointers refer into set.m_vPeptides, which is constant and outlives the map.
    std::map<std::string, const CRetentionPeptide*> mapForms;
    for (const CRetentionPeptide& peptide : set.m_vPeptides) {
        mapForms[peptide.m_strForm] = &peptide;
    }
    // These must be assertions that stop the test: operator[] on a missing form would insert a
    // null pointer, and the lines below would dereference it.
    ASSERT_EQ(mapForms.count("PEPMK"), 1u);
    ASSERT_EQ(mapForms.count("PEPM[Oxidation]K"), 1u);
    ASSERT_EQ(mapForms.count("ACK"), 1u);
    EXPECT_EQ(mapForms["PEPMK"]->m_dMinutes, 20.0);
    EXPECT_EQ(mapForms["PEPM[Oxidation]K"]->m_dMinutes, 15.0);
    EXPECT_EQ(mapForms["PEPM[Oxidation]K"]->m_strSequence, "PEPMK");
    // The marked and unmarked cysteine pool into one form with two observations, and the median of
    // 30 and 32 is 31.
    EXPECT_EQ(mapForms["ACK"]->m_dMinutes, 31.0);
    EXPECT_EQ(mapForms["ACK"]->m_iObservationNum, 2);

    CRetentionTrainOptions options;
    options.m_boost.m_iRounds = 5;
    options.m_boost.m_iThreads = 1;
    const CRetentionTraining training = TrainRetentionModel(vObservations, CPeptideProteins(), nullptr, options);
    // A schedule of the plain peptide takes the plain form's time, not the oxidised one's.
    EXPECT_EQ(training.m_model.m_mapObserved.at("PEPMK").m_dMinutes, 20.0);
    EXPECT_EQ(training.m_model.m_mapObserved.count("PEPM[Oxidation]K"), 0u);
    // The forms of one sequence share its fold.
    std::map<std::string, int> mapFolds;
    for (const CRetentionPrediction& prediction : training.m_vPredictions) {
        // The predictions are keyed by the text of the form, so PEPMK and its oxidised form are
        // separate rows here, although both derive from the same plain sequence.
        mapFolds[prediction.m_strSequence] = prediction.m_iFold;
    }
    // No proteins are given, so the plain sequence alone must bring the two forms together. In
    // different folds, a model would be tested on a peptide whose other form it was trained on.
    EXPECT_EQ(mapFolds.at("PEPMK"), mapFolds.at("PEPM[Oxidation]K"));
}

TEST(RetentionModel, FirstStageFollowsABentGradient)
{
    // Times a logistic curve of the coefficient sum: flat at the gradient's start and end, steep in
    // its middle. A straight line in the sum misses both ends; the calibrated first stage follows
    // the curve.
    CSyntheticSet set = MakeSyntheticSet(60);
    const CRetentionFeatures features(nullptr);
    std::vector<std::string> vSequences;
    std::vector<double> vMinutes;
    for (const CRetentionObservation& observation : set.m_vObservations) {
        vSequences.push_back(observation.m_strSequence);
        const double dSum = HydrophobicitySum(observation.m_strSequence);
        // The times run from 5 to 85 minutes; a sum of 35 gives the middle, 5 + 80 / 2 = 45, and 8
        // sets how steep the rise is. They replace the straight-line times the synthetic set came
        // with.
        vMinutes.push_back(5.0 + 80.0 / (1.0 + std::exp(-(dSum - 35.0) / 8.0)));
    }
    const std::vector<float> vRows = features.Rows(vSequences);
    // The mean absolute error in minutes over the peptides the fit was made from. Both fits go
    // through the same function, so only the linear term and the map differ.
    const auto fnError = [&](const std::vector<double>& vLinear, const CMonotoneMap& map) {
        double dSum = 0.0;
        for (size_t r = 0; r < vMinutes.size(); ++r) {
            dSum += std::fabs(
                map.Apply(ApplyLinearTerm(vLinear, vRows.data() + r * static_cast<size_t>(features.ColumnNum()))) -
                vMinutes[r]);
        }
        return dSum / static_cast<double>(vMinutes.size());
    };
    const std::vector<double> vStraight = FitLinearTerm(vRows, features.ColumnNum(), vMinutes);
    std::vector<double> vLinear;
    CMonotoneMap calibration;
    FitFirstStage(vRows, features.ColumnNum(), vMinutes, vLinear, calibration);
    // A single knot at (0, 0) with slope 1 is the identity, since the map continues with its line
    // beyond the knots. The straight fit is thereby measured without any calibration.
    const double dStraight = fnError(vStraight, CMonotoneMap{{0.0}, {0.0}, 1.0});
    const double dCalibrated = fnError(vLinear, calibration);
    EXPECT_LT(dCalibrated, 0.5 * dStraight) << "straight " << dStraight << ", calibrated " << dCalibrated;
    for (size_t k = 1; k < calibration.m_vY.size(); ++k) {
        // Equal neighbours would give one time to peptides with different linear terms, so the
        // order of elution would be lost there.
        EXPECT_GT(calibration.m_vY[k], calibration.m_vY[k - 1]) << "the calibration rises";
    }
}
