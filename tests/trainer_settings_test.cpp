// The cleavage model trainer's option values: how each is read, what it refuses and in which order,
// and the options that only make sense together.
#include <gtest/gtest.h>

#include <functional>

#include "cleavage/predictor/TrainerSettings.h"

namespace {

// The shared tail of the two refusals for MinMiss and MinRight at 0. A row puts the option and its
// value in front, so "--min-miss is 0" plus this text is the whole expected message.
const std::string kUnseen = ": it must be at least 1, since only observed sites can be told apart";

} // namespace

// Each row starts from default text and settings, changes one thing or a pair that belongs
// together, and compares the returned string in full. An empty string means everything was
// accepted, so the wording, the option's name and the value as typed are all pinned here.
TEST(CleavageTrainerSettings, EachValueIsReadOrRefusedWithItsOption)
{
    // A change receives both objects because some options arrive as text still to be read, while
    // the paths and the sites-only flag sit in the settings already.
    const struct {
        const char* pName;
        std::function<void(CCleavageTrainerText&, CCleavageTrainerSettings&)> change;
        std::string strProblem;
    } aCases[] = {
        {"the defaults", [](CCleavageTrainerText&, CCleavageTrainerSettings&) {}, ""},
        {"a zero cost", [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_strCost = "0"; },
         "--cost 0: the cost C must be a positive number, such as 0.1, 1 or 10, or a list of them such as 0.1,1,10"},
        {"a cost list with a word", [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_strCost = "0.1,big"; },
         "--cost 0.1,big: the cost C must be a positive number, such as 0.1, 1 or 10, or a list of them such as "
         "0.1,1,10"},
        {"one fold", [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_strFolds = "1"; },
         "--folds 1: the number of folds must be a whole number from 2 to 1000"},
        {"1001 folds", [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_strFolds = "1001"; },
         "--folds 1001: the number of folds must be a whole number from 2 to 1000"},
        {"a seed past 32 bits", [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_strSeed = "4294967296"; },
         "--seed 4294967296: the seed must be a whole number from 0 to 4294967295"},
        {"a negative seed", [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_strSeed = "-1"; },
         "--seed -1: the seed must be a whole number from 0 to 4294967295"},
        {"a negative MaxLeft", [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_aThresholds[4] = "-1"; },
         "--max-left -1: a threshold must be a whole number of spectra, 0 or more"},
        {"MinMiss 0", [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_aThresholds[3] = "0"; },
         "--min-miss is 0" + kUnseen},
        {"MinRight 0", [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_aThresholds[1] = "0"; },
         "--min-right is 0" + kUnseen},
        {"a flag that is no boolean",
         [](CCleavageTrainerText& t, CCleavageTrainerSettings&) { t.m_strContaminantFlag = "yes"; },
         "--drop-contaminants yes: say true or false"},
        {"a bad cost before bad folds",
         [](CCleavageTrainerText& t, CCleavageTrainerSettings&) {
             // Either value would be refused alone. Expecting only the cost's message pins two
             // things: the cost is checked before the folds, and the first problem ends the
             // reading.
             t.m_strCost = "-2";
             t.m_strFolds = "1";
         },
         "--cost -2: the cost C must be a positive number, such as 0.1, 1 or 10, or a list of them such as 0.1,1,10"},
        {"nothing to train on", [](CCleavageTrainerText&, CCleavageTrainerSettings& s) { s.m_vTrainPaths.clear(); },
         "name a training file, or peptide tables with --from-peptides"},
        {"table sites without tables", [](CCleavageTrainerText&, CCleavageTrainerSettings& s) { s.m_bSitesOnly = true; },
         "--sites-only writes the sites of peptide tables: name them with --from-peptides"},
        {"a rule without a group",
         [](CCleavageTrainerText& t, CCleavageTrainerSettings& s) {
             // The exclusion list is named together with the rule. The expression itself is well
             // formed but has no parentheses, so there is no group 1 to take an identifier from.
             s.m_strExcludePath = "ids.txt";
             t.m_strIdentifierRule = ">\\S+";
         },
         "--rule >\\S+: give a regular expression whose group 1 is the protein identifier"},
        {"protein exclusion with tables",
         [](CCleavageTrainerText&, CCleavageTrainerSettings& s) {
             // The training file named by the loop stays in place, so the refusal comes from
             // joining the exclusion list with tables and not from a lack of input.
             s.m_strExcludePath = "ids.txt";
             s.m_vTablePaths = {"peptides.txt"};
         },
         "--exclude-proteins leaves out sites by their protein, which the sites of --from-peptides tables do not "
         "name"},
    };
    for (const auto& c : aCases) {
        CCleavageTrainerText text;
        CCleavageTrainerSettings settings;
        // A training file is named before the row's change; otherwise the rows would be refused
        // for having nothing to train on. The row that tests that refusal clears the list again.
        settings.m_vTrainPaths = {"CCleavagePredictorTrainXY.txt"};
        c.change(text, settings);
        EXPECT_EQ(ReadTrainerSettings(text, settings), c.strProblem) << c.pName;
    }
}

TEST(CleavageTrainerSettings, TheThresholdOptionsDefaultToTheBundledExample)
{
    // MinLeft, MinRight, MaxMiss, MinMiss, MaxLeft, MaxRight as the example's parameter file gives them.
    const CCleavageTrainerText text;
    // The defaults are compared as text, before any parsing. Index i means the same threshold here
    // and in SiteThresholdKeys(), which names the one that failed.
    const char* const apExpected[6] = {"2", "2", "0", "2", "0", "0"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(text.m_aThresholds[i], apExpected[i]) << SiteThresholdKeys()[i].m_pName;
    }
}

TEST(CleavageTrainerSettings, ValuesThatReadLandInTheSettings)
{
    // The folds and the seed sit exactly on their upper limits, the counterpart of the refused
    // 1001 and 4294967296: both limits are inclusive.
    CCleavageTrainerText text;
    text.m_strCost = "0.1,1,10";
    text.m_strFolds = "1000";
    text.m_strSeed = "4294967295";
    // The three changed thresholds get different values, 3, 1 and 7, so a value landing in the
    // wrong member shows. MinRight and MinMiss are left alone and must still read as their default
    // 2.
    text.m_aThresholds[0] = "3"; // MinLeft
    text.m_aThresholds[2] = "1"; // MaxMiss
    text.m_aThresholds[5] = "7"; // MaxRight
    // Capital letters are accepted for the flag too.
    text.m_strContaminantFlag = "FALSE";
    CCleavageTrainerSettings settings;
    // Peptide tables alone are enough input; this test names no training file.
    settings.m_vTablePaths = {"peptides.txt"};
    // A refusal ends the test here, since the members checked below would then say nothing about
    // the parsing.
    ASSERT_EQ(ReadTrainerSettings(text, settings), "");
    EXPECT_EQ(settings.m_vCosts, (std::vector<double>{0.1, 1, 10}));
    EXPECT_EQ(settings.m_iFolds, 1000);
    // The largest seed needs all 32 bits of an unsigned value, so a signed 32-bit member could not
    // hold it.
    EXPECT_EQ(settings.m_iSeed, 4294967295u);
    EXPECT_EQ(settings.m_thresholds.m_iMinLeft, 3);
    EXPECT_EQ(settings.m_thresholds.m_iMinRight, 2);
    EXPECT_EQ(settings.m_thresholds.m_iMaxMiss, 1);
    EXPECT_EQ(settings.m_thresholds.m_iMinMiss, 2);
    EXPECT_EQ(settings.m_thresholds.m_iMaxRight, 7);
    EXPECT_FALSE(settings.m_filter.m_bIfExistContaminantProtein);
}
