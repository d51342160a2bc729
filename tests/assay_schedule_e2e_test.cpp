// DesignAssayPanel with a retention time model: the time columns of the transition list, the
// inclusion list and the schedule on a small hand-made panel (the proteins of the panel's own
// end-to-end test), and a panel without times that says so once and carries no time columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "results/CleavageModelFile.h"
#include "common/Text.h"
#include "results/AssaySchedule.h"
#include "retention/RetentionTraining.h"
#include "tests/SyntheticDetectabilityRun.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// PB's panel peptide is WWWPEDLK, PC's YYYK (see the panel's own end-to-end test).
constexpr const char* kFasta = ">sp|PA|A_HUMAN first\nMDEKGHRLLSPADKTNVKAAWGKCCCR\n"
                               ">sp|PB|B_HUMAN\nGGIGKAAARWWWPEDLK\n"
                               ">sp|PC|C_HUMAN\nggLGKaaar\nYYYK\n";

// A retention model whose observed peptides include YYYK, seen at 20, 21 and 25 minutes (median 21),
// and not WWWPEDLK; 30 more peptides make a training set.
void WriteRetentionModel(const std::string& strPath)
{
    // The lambda below fills this vector by reference, so its order is the order of the calls.
    // TrainRetentionModel sees the whole set at once.
    std::vector<CRetentionObservation> vObservations;
    const auto fnAdd = [&](const std::string& strSequence, double dMinutes) {
        CRetentionObservation observation;
        observation.m_strSequence = strSequence;
        observation.m_strRun = "run1";
        observation.m_dRetentionTime = dMinutes;
        vObservations.push_back(observation);
    };
    // The three times are chosen so that 21.00 can only be a median: the mean would be 22, the
    // first value is 20 and the middle one in order of insertion is 25. Changing any of them
    // changes the expected times and windows in the first test.
    fnAdd("YYYK", 20.0);
    fnAdd("YYYK", 25.0);
    fnAdd("YYYK", 21.0);
    const std::string strResidues = "ADEFGILNQSTVY";
    // Times run evenly from 5.0 (i = 0) to 48.5 minutes (i = 29), so the 21 minutes of YYYK lie
    // well inside the trained range.
    for (int i = 0; i < 30; ++i) {
        std::string strPeptide;
        for (int k = 0; k < 6 + i % 5; ++k) {
            // The start moves by 7 and the step is 3 over 13 residues, wrapping at the end: i = 0
            // takes indices 0, 3, 6, 9, 12, 2 and gives AFLSYEK once K is added. Starts repeat
            // after 13 peptides, but i % 5 then gives another length, so all 30 sequences differ.
            // The residue string has no W, which keeps WWWPEDLK unobserved.
            strPeptide += strResidues[static_cast<size_t>(i * 7 + k * 3) % strResidues.size()];
        }
        fnAdd(strPeptide + "K", 5.0 + 1.5 * i);
    }
    CRetentionTrainOptions options;
    // Ten rounds on one thread keep training short; the tests check that a time was predicted, not
    // its value.
    options.m_boost.m_iRounds = 10;
    options.m_boost.m_iThreads = 1;
    const CRetentionTraining training = TrainRetentionModel(vObservations, CPeptideProteins(), nullptr, options);
    WriteFile(strPath, training.m_model.ToJson());
}

// Builds the models and input files once for the suite in a shared temporary directory. Each test
// then runs the panel tool through Design under its own output name and reads the results back
// with Output, so runs do not overwrite each other.
class AssayScheduleEndToEnd : public ::testing::Test {
protected:
    // A failed ASSERT returns from this function at once, so the steps after it do not run and
    // their files are not there.
    static void SetUpTestSuite()
    {
        s_pDir = std::make_unique<CTempDir>();
        WriteSyntheticRun(s_pDir->File("result"), 0, 12);
        // Design passes result/DetectabilityModel.json to the panel tool, so this training has to
        // succeed before a panel can be designed. The path "result" is relative to the temporary
        // directory given as the last argument.
        const CRunResult train = RunCommand(
            ToolPath("TrainDetectabilityModel"),
            {"result", "--train-on", "run", "--no-tune", "--rounds", "30", "--threads", "1", "--folds", "3"}, s_pDir->Str());
        ASSERT_EQ(train.m_iStatus, 0) << train.m_strStderr;
        fs::copy_file(SourcePath("data/aaindex.ini"), s_pDir->File("aaindex.ini"));
        ASSERT_NO_THROW(WriteCleavageModel(s_pDir->File("cleavage.mat"), CCleavageModel()));
        WriteFile(s_pDir->File("proteins.fasta"), kFasta);
        // Written for the whole suite, but it takes effect only in a run that names it with
        // --retention-model; the plain run leaves it out.
        WriteRetentionModel(s_pDir->File("RetentionModel.json"));
    }
    // Releases the directory when the suite ends instead of leaving it to static destruction at
    // program exit.
    static void TearDownTestSuite() { s_pDir.reset(); }

    // Runs DesignAssayPanel with the common arguments followed by vMore, and writes under out/
    // plus strName. The exit status is returned unchecked, because one caller expects the run to
    // fail.
    static CRunResult Design(const std::string& strName, const std::vector<std::string>& vMore)
    {
        std::vector<std::string> vArgs = {"--model",
                                          "result/DetectabilityModel.json",
                                          "--fasta",
                                          "proteins.fasta",
                                          "--rule",
                                          ">sp\\|(\\w+)\\|",
                                          "--cleavage-model",
                                          "cleavage.mat",
                                          "--masses",
                                          SourcePath("data/ResidueMasses.tsv"),
                                          "--threads",
                                          "1",
                                          "--top",
                                          "1",
                                          "--output-dir",
                                          "out/" + strName};
        // The fixture's peptides are short: the length, m/z and ion limits are opened to them.
        vArgs.insert(vArgs.end(), {"--length", "3-30", "--precursor-mz", "100-5000", "--product-mz", "50-5000", "--min-ion",
                                   "y1", "--min-transitions", "1"});
        vArgs.insert(vArgs.end(), vMore.begin(), vMore.end());
        return RunCommand(ToolPath("DesignAssayPanel"), vArgs, s_pDir->Str());
    }
    // Reads one output file of an earlier Design call with the same strName.
    static std::string Output(const std::string& strName, const std::string& strFile)
    {
        return ReadFile(s_pDir->File("out/" + strName + "/" + strFile));
    }
    static std::unique_ptr<CTempDir> s_pDir;
};
std::unique_ptr<CTempDir> AssayScheduleEndToEnd::s_pDir;

// The lines of a text.
std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> vLines = SplitString(strText, '\n');
    // Text ending in a newline splits into one extra empty piece: "a\nb\n" must count as two
    // lines, not three. Only that last piece is dropped, so a blank line in the middle stays and
    // would fail the column checks.
    if (!vLines.empty() && vLines.back().empty()) {
        vLines.pop_back();
    }
    return vLines;
}

// Counts the places where strPart starts. The search resumes one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
std::size_t Count(const std::string& strText, const std::string& strPart)
{
    std::size_t iNum = 0;
    for (std::size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1)) {
        ++iNum;
    }
    return iNum;
}

} // namespace

TEST_F(AssayScheduleEndToEnd, TimeColumnsOfTheTransitionAndInclusionLists)
{
    const CRunResult run = Design("scheduled", {"--retention-model", "RetentionModel.json", "--rt-window", "2"});
    ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
    EXPECT_EQ(Count(run.m_strStderr, "No retention times"), 0u);

    // The transition list ends with Skyline's two time columns; the assay library fills its
    // NormalizedRetentionTime. YYYK takes its observed median, not a prediction.
    const std::vector<std::string> vTransitions = Lines(Output("scheduled", "AssayTransitions.csv"));
    // More than one line means a header plus at least one transition; without this check the loop
    // below could pass on an empty list.
    ASSERT_GT(vTransitions.size(), 1u);
    const std::vector<std::string> vHeader = SplitString(vTransitions[0], ',');
    ASSERT_GE(vHeader.size(), 9u);
    EXPECT_EQ(vHeader[vHeader.size() - 2], "Explicit Retention Time");
    EXPECT_EQ(vHeader[vHeader.size() - 1], "Explicit Retention Time Window");
    // Counts the YYYK rows, since the time check inside the loop would pass unnoticed if the
    // peptide were absent.
    std::size_t iYyyk = 0;
    for (std::size_t i = 1; i < vTransitions.size(); ++i) {
        const std::vector<std::string> vFields = SplitString(vTransitions[i], ',');
        // Must hold before the last two fields are read by position. The split is on bare commas,
        // so a quoted field containing a comma would fail here.
        ASSERT_EQ(vFields.size(), vHeader.size()) << vTransitions[i];
        EXPECT_EQ(vFields.back(), "2.00");
        if (vFields[1] == "YYYK") {
            EXPECT_EQ(vFields[vFields.size() - 2], "21.00") << vTransitions[i];
            ++iYyyk;
        }
    }
    EXPECT_GT(iYyyk, 0u);
    const std::vector<std::string> vLibrary = Lines(Output("scheduled", "AssayLibrary.tsv"));
    ASSERT_GT(vLibrary.size(), 1u);
    const std::vector<std::string> vLibraryHeader = SplitString(vLibrary[0], '\t');
    // If the title is absent, std::find returns the end and the index equals the header size,
    // which the ASSERT_LT checks below catch before it is used.
    const std::size_t iTime = static_cast<std::size_t>(
        std::find(vLibraryHeader.begin(), vLibraryHeader.end(), "NormalizedRetentionTime") - vLibraryHeader.begin());
    const std::size_t iSequence = static_cast<std::size_t>(
        std::find(vLibraryHeader.begin(), vLibraryHeader.end(), "PeptideSequence") - vLibraryHeader.begin());
    ASSERT_LT(iTime, vLibraryHeader.size());
    ASSERT_LT(iSequence, vLibraryHeader.size());
    for (std::size_t i = 1; i < vLibrary.size(); ++i) {
        const std::vector<std::string> vFields = SplitString(vLibrary[i], '\t');
        EXPECT_FALSE(vFields[iTime].empty()) << vLibrary[i];
        if (vFields[iSequence] == "YYYK") {
            EXPECT_EQ(vFields[iTime], "21.00");
        }
    }

    // Every panel peptide at charges 2 and 3; YYYK's m/z by hand: (3 x 163.063329 + 128.094963 +
    // 18.010565 + z x 1.007276) / z.
    const std::vector<std::string> vList = Lines(Output("scheduled", "AssayInclusionList.csv"));
    ASSERT_GE(vList.size(), 2u);
    EXPECT_EQ(vList[0], "Compound,Formula,Adduct,m/z,z,t start (min),t stop (min)");
    // The window of 2 minutes is the full width, centred on the median: 21 - 1 = 20.00 to 21 + 1 =
    // 22.00. The whole row is compared, so the empty formula and adduct fields count as well.
    EXPECT_NE(std::find(vList.begin(), vList.end(), "YYYK,,,318.6550,2,20.00,22.00"), vList.end());
    EXPECT_NE(std::find(vList.begin(), vList.end(), "YYYK,,,212.7724,3,20.00,22.00"), vList.end());
    // The Q Exactive layout: the same precursors and windows, one row each.
    const std::vector<std::string> vQExactive = Lines(Output("scheduled", "AssayInclusionListQExactive.csv"));
    EXPECT_EQ(vQExactive.size(), vList.size());
    EXPECT_NE(std::find(vQExactive.begin(), vQExactive.end(), "318.6550,,,,2,Positive,20.00,22.00,,,,YYYK"),
              vQExactive.end());

    // The schedule says where each time comes from: YYYK observed, WWWPEDLK (never seen) predicted.
    std::map<std::string, std::string> mapSource;
    for (const std::string& strLine : Lines(Output("scheduled", "AssaySchedule.tsv"))) {
        const std::vector<std::string> vFields = SplitString(strLine, '\t');
        ASSERT_EQ(vFields.size(), 9u) << strLine;
        // Keyed by peptide, so repeated rows for one peptide collapse into one entry. The header
        // row lands here under its own column title, which is why the count below subtracts one.
        mapSource[vFields[1]] = vFields[8];
    }
    // at() throws for a peptide missing from the schedule and so fails the test, where operator[]
    // would insert an empty source.
    EXPECT_EQ(mapSource.at("YYYK"), "observed");
    EXPECT_EQ(mapSource.at("WWWPEDLK"), "predicted");
    // mapSource holds the header too; the list has two rows (charges 2 and 3) per panel peptide.
    EXPECT_EQ(vList.size() - 1, 2 * (mapSource.size() - 1));
    EXPECT_TRUE(fs::exists(s_pDir->File("out/scheduled/AssayConcurrency.tsv")));
    EXPECT_TRUE(fs::exists(s_pDir->File("out/scheduled/orvan_assay_schedule_mqc.json")));
    // Only the fixed start of the message is matched, so the reported number can change freely.
    EXPECT_NE(run.m_strStderr.find("Concurrent precursors: at most"), std::string::npos) << run.m_strStderr;
}

TEST_F(AssayScheduleEndToEnd, APanelWithoutTimesHasNoTimeColumnsAndSaysSoOnce)
{
    const CRunResult run = Design("plain", {});
    ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
    EXPECT_EQ(Count(run.m_strStderr, "No retention times (give --retention-model)"), 1u) << run.m_strStderr;
    const std::vector<std::string> vTransitions = Lines(Output("plain", "AssayTransitions.csv"));
    ASSERT_GT(vTransitions.size(), 1u);
    // Both time titles contain "Retention", so one search of the header line rules out the two
    // columns together.
    EXPECT_EQ(vTransitions[0].find("Retention"), std::string::npos);
    // The assay library keeps its NormalizedRetentionTime column, empty.
    const std::vector<std::string> vLibrary = Lines(Output("plain", "AssayLibrary.tsv"));
    ASSERT_GT(vLibrary.size(), 1u);
    const std::vector<std::string> vLibraryHeader = SplitString(vLibrary[0], '\t');
    const std::size_t iTime = static_cast<std::size_t>(
        std::find(vLibraryHeader.begin(), vLibraryHeader.end(), "NormalizedRetentionTime") - vLibraryHeader.begin());
    ASSERT_LT(iTime, vLibraryHeader.size());
    // Checks the first data row only; the column is there but holds nothing.
    EXPECT_EQ(SplitString(vLibrary[1], '\t')[iTime], "");
    for (const char* pName :
         {kInclusionListFileName, kQExactiveInclusionListFileName, kScheduleFileName, kConcurrencyFileName}) {
        EXPECT_FALSE(fs::exists(s_pDir->File(std::string("out/plain/") + pName))) << pName;
    }
    // A window width without a model has no time to be centred on, so the tool must exit with an
    // error and name the option it needs.
    const CRunResult refused = Design("refused", {"--rt-window", "2"});
    EXPECT_NE(refused.m_iStatus, 0);
    EXPECT_NE(refused.m_strStderr.find("--rt-window needs --retention-model"), std::string::npos) << refused.m_strStderr;
}
