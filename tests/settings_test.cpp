/*
 * Checks the way from a parameter text to the settings of a run, and two steps that rest on them:
 * copying a model file and picking an identifier out of a FASTA header. Text is first read into a
 * key/value map, then parsed into groups of settings that carry their own error, and at last
 * handed to a stage, where a kept error is thrown as CError. Many tests compare console and log
 * text exactly, and separately, because the two can differ for the same event. File tests work in
 * a temporary directory.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sstream>

#include "settings/ParameterFile.h"
#include "app/RunStart.h"
#include "common/Error.h"
#include "settings/BasicParameters.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {
// Reads a text given in memory and, when asked, hands back what the reading printed. The string is
// assigned, not appended to, so a test that calls this twice sees the messages of the latest call
// alone.
CParameterMap Parse(const std::string& strText, std::string* pConsole = nullptr)
{
    CCapture capture;
    CConsoleLogReporter reporter;
    std::istringstream iss(strText);
    CParameterMap map = ReadParameterStream(iss, reporter);
    if (pConsole != nullptr) {
        *pConsole = capture.Console();
    }
    return map;
}
} // namespace

TEST(ParameterFile, LineRules)
{
    std::string strConsole;
    // Key before the first "=", value between the first two quotes, remark after it ignored,
    // blank line skipped, first occurrence wins, backslashes and blanks kept, CR LF harmless.
    const CParameterMap map = Parse("A=\"1\" remark \"x\"\n"
                                    "\n"
                                    "RandomSeed =\"5\"\r\n"
                                    "Path=\"C:\\My Data\\run=1\\\"\n"
                                    "A=\"2\"\n"
                                    "Empty=\"\"\n"
                                    "NoEquals\"v\"\n",
                                    &strConsole);
    // Silence matters here: the blank line, the repeated key and the line without "=" must pass
    // without a message.
    EXPECT_EQ(strConsole, "");
    // The blank before "=" stays in the key, so a look-up of "RandomSeed" would miss this entry.
    // The "=" in run=1 does not split again, and the backslash before the closing quote does not
    // escape it. Without any "=" the whole line, quotes included, becomes the key.
    const CParameterMap expected = {
        {"A", "1"}, {"RandomSeed ", "5"}, {"Path", "C:\\My Data\\run=1\\"}, {"Empty", ""}, {"NoEquals\"v\"", "v"}};
    EXPECT_EQ(map, expected);
}

TEST(ParameterFile, ALineWithoutQuotedValueStopsTheReading)
{
    std::string strConsole;
    // The bad line comes first, so A is never reached and the map stays empty.
    CParameterMap map = Parse("Run parameters\nA=\"1\"\n", &strConsole);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(strConsole, "Error:\tCannot read parameter from Run parameters\n");

    // B opens a quote that its own line does not close. The value is not continued on the next
    // line: A, read before, is kept, and C, although well formed, is not read.
    map = Parse("A=\"1\"\nB=\"open\nC=\"3\"\n", &strConsole);
    EXPECT_EQ(map, (CParameterMap{{"A", "1"}}));
    EXPECT_EQ(strConsole, "Error:\tCannot read parameter from B=\"open\n");
}

TEST(ParameterFile, MissingFileGivesAnEmptyMap)
{
    CCapture capture;
    CConsoleLogReporter reporter;
    // A file that cannot be opened is reported and gives an empty map; no exception leaves the
    // call.
    EXPECT_TRUE(ReadParameterFile("/no/such/parameters.txt", reporter).empty());
    EXPECT_EQ(capture.Console(), "Error:\tCannot open parameter file: /no/such/parameters.txt\n");
}

TEST(ParameterFile, StringToBool)
{
    // Letter case is ignored, but the whole text must match: a blank on either side, "1", "yes"
    // and the empty text are refused.
    const struct {
        const char* pText;
        bool bOk;
        bool bValue;
    } aCases[] = {{"true", true, true},   {"TRUE", true, true},    {"tRuE", true, true},    {"false", true, false},
                  {"False", true, false}, {" true", false, false}, {"true ", false, false}, {"1", false, false},
                  {"yes", false, false},  {"", false, false}};
    for (const auto& c : aCases) {
        bool bValue = false;
        EXPECT_EQ(StringToBool(c.pText, bValue), c.bOk) << c.pText;
        EXPECT_EQ(bValue, c.bValue) << c.pText;
    }
    // Starts from true because the table above starts from false, where a refused text that wrote
    // false would look the same as one that left the value alone.
    bool bUnchanged = true;
    EXPECT_FALSE(StringToBool("no", bUnchanged));
    EXPECT_TRUE(bUnchanged);
}

TEST(ParameterFile, IntegersReadAsStrtolReadsThem)
{
    // Leading blanks and a sign are taken, reading stops at the first character that is no decimal
    // digit, and no digits give 0; so "0x10" ends at the x and yields 0. Values beyond int are
    // clamped. Where long has 64 bits, strtol returns 99999999999 unharmed, and a plain cast to a
    // 32-bit int would make it 1215752191 instead of INT_MAX.
    const struct {
        const char* pText;
        int iValue;
    } aCases[] = {{"2x", 2},
                  {"x", 0},
                  {"   7", 7},
                  {"-3", -3},
                  {"+4", 4},
                  {"", 0},
                  {"99999999999", INT_MAX},
                  {"-99999999999", INT_MIN},
                  {"0x10", 0}};
    for (const auto& c : aCases) {
        EXPECT_EQ(StringToInt(c.pText), c.iValue) << c.pText;
    }
}

TEST(BasicParameters, EachMissingOrBadKeyEndsTheRunWithItsMessage)
{
    // A complete set of basic settings, one key to a line. The cases below differ from it in a
    // single key, so the message can come only from that key.
    const std::string strAll = "IdentResultDirectoryPath=\"ident\"\nProteinSequenceFilePath=\"db.fasta\"\n"
                               "IdentifierParsingRule=\">(\\S+)\"\nOrvanResultPath=\"out\"\n"
                               "IfExistContaminantProtein=\"true\"\nPrefixOfContaminantProtein=\"CON__\"\n";
    // Drops the line that starts with the key. rfind with position 0 is a starts-with test, and
    // the added "=" keeps a longer key with the same beginning from being dropped too.
    auto without = [&](const std::string& strKey) {
        std::istringstream iss(strAll);
        std::string strLine, strText;
        while (std::getline(iss, strLine)) {
            if (strLine.rfind(strKey + "=", 0) != 0) {
                strText += strLine + "\n";
            }
        }
        return strText;
    };
    // Puts the new line in front and leaves the old one in place. This works only because the
    // first occurrence of a key wins.
    auto replaced = [&](const std::string& strKey, const std::string& strValue) {
        return strKey + "=\"" + strValue + "\"\n" + strAll;
    };
    // Console and log have columns of their own because they are not always equal: for the value
    // "yes" the log line carries the "Error:" prefix and the console line does not.
    const struct {
        std::string strFile;
        std::string strConsole;
        std::string strLog;
        int iStatus;
    } aCases[] = {
        {without("IdentResultDirectoryPath"), "Parameter IdentResultDirectoryPath is not correct\n",
         "Parameter IdentResultDirectoryPath is not correct\n", 1},
        {without("ProteinSequenceFilePath"), "Parameter ProteinSequenceFilePath is not correct\n",
         "Parameter ProteinSequenceFilePath is not correct\n", 1},
        {without("IdentifierParsingRule"), "Parameter IdentifierParsingRule is not correct\n",
         "Parameter IdentifierParsingRule is not correct\n", 1},
        {replaced("IdentifierParsingRule", "(["),
         "Error:\tThe parameter IdentifierParsingRule is not a valid regular expression.\n",
         "Error:\tThe parameter IdentifierParsingRule is not a valid regular expression.\n", 1},
        {without("OrvanResultPath"), "Parameter OrvanResultPath is not correct\n",
         "Parameter OrvanResultPath is not correct\n", 1},
        {without("IfExistContaminantProtein"), "Error:\tThe format of parameter IfExistContaminantProtein is not correct.\n",
         "Error:\tThe format of parameter IfExistContaminantProtein is not correct.\n", 1},
        {replaced("IfExistContaminantProtein", "yes"), "Cannot convert yes to bool!\n",
         "Error:\tCannot convert yes to bool!\n", 1},
        {without("PrefixOfContaminantProtein"),
         "Error:\tThe format of parameter PrefixOfContaminantProtein is not correct.\n",
         "Error:\tThe format of parameter PrefixOfContaminantProtein is not correct.\n", 1},
    };
    CTempDir dir;
    for (const auto& c : aCases) {
        WriteFile(dir.File("p.txt"), c.strFile);
        // Made anew for each case, so that the texts compared below hold the output of one run
        // only.
        CCapture capture;
        CConsoleLogReporter reporter;
        CBasicParameters parameters;
        // Reading happens inside the lambda too, so an end of the run during reading would also be
        // seen as a status.
        EXPECT_EQ(StatusOf([&] { SetBasicParameters(parameters, ReadRunSettings(dir.File("p.txt")), reporter); }), c.iStatus)
            << c.strConsole;
        // The announcement comes before the error, with a tab on the console and without one in
        // the log. The error is thus raised after the stage has begun, not while the file is
        // parsed.
        EXPECT_EQ(capture.Console(), "\tSet basic parameters\n" + c.strConsole);
        EXPECT_EQ(capture.Log(), "Set basic parameters\n" + c.strLog);
    }
}

TEST(BasicParameters, FilledFromTheFile)
{
    CTempDir dir;
    WriteFile(dir.File("p.txt"), "IdentResultDirectoryPath=\"C:\\ident\"\nProteinSequenceFilePath=\"db.fasta\"\n"
                                 "IdentifierParsingRule=\">sp\\|([^|]+)\\|\"\nOrvanResultPath=\"out\"\n"
                                 "IfExistContaminantProtein=\"False\"\n");
    CCapture capture;
    CConsoleLogReporter reporter;
    CBasicParameters parameters;
    // kNoEnd is the result expected when the lambda returns normally, without ending the run.
    EXPECT_EQ(StatusOf([&] { SetBasicParameters(parameters, ReadRunSettings(dir.File("p.txt")), reporter); }), kNoEnd);
    EXPECT_EQ(parameters.m_strIdentResultDirectoryPath, "C:\\ident");
    // No key gives this path: it is derived from the identification directory, joined with "/"
    // even when the directory itself is written with a backslash.
    EXPECT_EQ(parameters.m_strExperimentalDesignPath, "C:\\ident/experimentalDesignTemplate.txt");
    EXPECT_EQ(parameters.m_strResultPath, "out");
    EXPECT_FALSE(parameters.m_bIfExistContaminantProtein);
    EXPECT_EQ(parameters.m_strPrefixOfContaminantProtein, ""); // not looked up when the flag is false
    std::string strIdentifier;
    // The reader keeps backslashes, so the rule arrives as >sp\|([^|]+)\| and its group 1 runs
    // from behind the first bar to the next one, giving P12345.
    EXPECT_EQ(parameters.m_regIdentifierParsingRule.Search(">sp|P12345|NAME_HUMAN text\n", strIdentifier),
              CIdentifierRule::ESearch::Found);
    EXPECT_EQ(strIdentifier, "P12345");
}

TEST(CopyBinaryFile, CopiesEveryByteAndReportsFailures)
{
    CTempDir dir;
    // The length is passed because the text holds a zero byte, at which a plain C string would end
    // after 6 characters. The 17 bytes are the 16 written out and the literal's closing zero. CR
    // LF and 0x1a are there to show up a copy made in text mode.
    const std::string strBytes("MATLAB\0\x01\x02\r\n\x1a end", 17);
    WriteFile(dir.File("src.mat"), strBytes);
    CCapture capture;
    CConsoleLogReporter reporter;
    EXPECT_TRUE(CopyBinaryFile(dir.File("src.mat"), dir.File("dst.mat"), reporter));
    EXPECT_EQ(ReadFile(dir.File("dst.mat")), strBytes);

    // One failure on either side: a source that does not exist, then a target whose directory does
    // not exist. Both return false and leave their message in console and log, in this order.
    EXPECT_FALSE(CopyBinaryFile(dir.File("none.mat"), dir.File("dst2.mat"), reporter));
    EXPECT_FALSE(CopyBinaryFile(dir.File("src.mat"), dir.File("no/dir/dst.mat"), reporter));
    const std::string strExpected =
        "Error:\tFail to open " + dir.File("none.mat") + "\n" + "Error:\tFail to create" + dir.File("no/dir/dst.mat") + "\n";
    EXPECT_EQ(capture.Console(), strExpected);
    EXPECT_EQ(capture.Log(), strExpected);
    // A destination where writing fails part-way is not a copy.
    if (std::filesystem::exists("/dev/full")) {
        // One MiB is more than a stream usually buffers, so writing fails during the copy and not
        // only at the close. The step stands after the text comparison, which therefore does not
        // cover what this call reports.
        WriteFile(dir.File("big.mat"), std::string(1 << 20, 'x'));
        EXPECT_FALSE(CopyBinaryFile(dir.File("big.mat"), "/dev/full", reporter));
    }
}

TEST(IdentifierRule, SearchesLikeAnEcmaScriptRule)
{
    // In the third case the header has one bar while the rule needs two, hence NotFound. A rule
    // that matches without giving a group 1 is still Found, with an empty identifier. In the rule
    // with the doubled backslash the digits follow an escaped backslash and are literals, not a
    // back reference; that branch fails and the second one finds "a".
    const struct {
        const char* pRule;
        const char* pHeader;
        CIdentifierRule::ESearch eResult;
        const char* pIdentifier;
    } aCases[] = {
        {">(\\S+)", ">sp|P47095|MTNB_YEAST Methylthio\n", CIdentifierRule::ESearch::Found, "sp|P47095|MTNB_YEAST"},
        {"\\|([^|]*)\\|", ">sp|P47095|MTNB_YEAST\n", CIdentifierRule::ESearch::Found, "P47095"},
        {">[^|]*\\|([^|]*)\\|", ">P02768ups|ALBU_HUMAN_UPS\n", CIdentifierRule::ESearch::NotFound, ""},
        {">([^:]+)", ">4F5S:A|PDBID\n", CIdentifierRule::ESearch::Found, "4F5S"},
        {">", ">a\n", CIdentifierRule::ESearch::Found, ""},                        // no group 1
        {">P12345678901", ">P12345678901\n", CIdentifierRule::ESearch::Found, ""}, // long literal digits are fine
        {">\\\\12345678901|(a)", ">a\n", CIdentifierRule::ESearch::Found, "a"},
        {">(x)?a", ">a\n", CIdentifierRule::ESearch::Found, ""},       // group 1 not taking part
        {"(\\S+)$", ">abc\n", CIdentifierRule::ESearch::NotFound, ""}, // "$" is the very end, after the line feed
        {"(\\S+)\\n$", ">abc\n", CIdentifierRule::ESearch::Found, ">abc"},
        {"(?:a|ab)(c|bcd)", ">abcd\n", CIdentifierRule::ESearch::Found, "bcd"}, // first alternative that lets the rest match
    };
    for (const auto& c : aCases) {
        CIdentifierRule rule;
        ASSERT_TRUE(rule.Compile(c.pRule)) << c.pRule;
        // Filled beforehand to show that Search overwrites the string even when nothing is found
        // or group 1 is empty. Otherwise the identifier of an earlier header could be taken for
        // this one's.
        std::string strIdentifier = "stale";
        EXPECT_EQ(rule.Search(c.pHeader, strIdentifier), c.eResult) << c.pRule;
        EXPECT_EQ(strIdentifier, c.pIdentifier) << c.pRule;
    }
    // Compile must answer false for these, without letting an exception out. Among them are a
    // reversed repeat range, a lookbehind, and a back reference and a repeat count too large for
    // an int.
    for (const char* pInvalid : {"(", "[a", "a{2,1}", "(?<=a)b", "*", ">(\\99999999999999999999S+)", "a{1,99999999999}"}) {
        CIdentifierRule rule;
        EXPECT_FALSE(rule.Compile(pInvalid)) << pInvalid;
    }
}

TEST(IdentifierRule, LongHeadersAndRunawayRules)
{
    CIdentifierRule rule;
    ASSERT_TRUE(rule.Compile(">(\\S+)"));
    // Ten million characters would exhaust the stack of a matcher that recurses once per
    // character. The ">" lies outside the group, so the identifier has exactly 10000000
    // characters.
    const std::string strLong = ">" + std::string(10000000, 'A') + "\n";
    std::string strIdentifier;
    EXPECT_EQ(rule.Search(strLong, strIdentifier), CIdentifierRule::ESearch::Found);
    EXPECT_EQ(strIdentifier.size(), 10000000u);

    // Catastrophic backtracking ends with an answer, not a hang.
    CIdentifierRule runaway;
    // Sixty letters can be split into pieces of one and two in about 2.5 million million ways, and
    // the "!" makes "$" fail after each of them. TooComplex keeps giving up apart from a true
    // NotFound.
    ASSERT_TRUE(runaway.Compile("(a|aa)+$"));
    EXPECT_EQ(runaway.Search(std::string(60, 'a') + "!", strIdentifier), CIdentifierRule::ESearch::TooComplex);
}

TEST(ParameterFile, EachLookUpRepeatsTheReadNotesOnTheConsoleAlone)
{
    CParameterFile parameterFile;
    std::istringstream iss("OrvanResultPath=\"out\"\nbroken line\nA=\"1\"\n");
    parameterFile.ReadStream(iss);
    CRecordingReporter reporter;
    // Reading stopped at the broken line, so A, which follows it, is absent.
    EXPECT_EQ(parameterFile.Values(), (CParameterMap{{"OrvanResultPath", "out"}}));
    // Parsing says nothing; each stage that takes its settings repeats the notes.
    const CRunSettings settings = ParseRunSettings(parameterFile);
    EXPECT_TRUE(reporter.Empty());
    // Called twice on purpose: reporting does not use the notes up, so the text must appear twice.
    settings.ReportReadNotes(reporter);
    settings.ReportReadNotes(reporter);
    const std::string strNote = "Error:\tCannot read parameter from broken line\n";
    EXPECT_EQ(reporter.ConsoleText(), strNote + strNote);
    EXPECT_EQ(reporter.LogText(), "");
    for (const CRecordingReporter::CLine& line : reporter.Lines()) {
        EXPECT_EQ(line.m_eKind, CRecordingReporter::EKind::Console);
    }

    // A file read cleanly says nothing.
    CRecordingReporter quiet;
    CParameterFile clean;
    std::istringstream issClean("A=\"1\"\n");
    clean.ReadStream(issClean);
    ParseRunSettings(clean).ReportReadNotes(quiet);
    EXPECT_TRUE(quiet.Empty());
}

TEST(StartRun, NoResultPathIsAnErrorForTheConsoleAlone)
{
    // Without a result path there is no log: the error and any note of the reading are console text.
    const struct {
        // The first file has no result path at all. The second has one, but behind a line that
        // stops the reading, so it counts as missing too and a note of the reading is added.
        const char* pFile;
        const char* pNotes;
    } aCases[] = {
        {"IdentResultDirectoryPath=\"ident\"\n", ""},
        {"no value here\nOrvanResultPath=\"out\"\n", "Error:\tCannot read parameter from no value here\n"},
    };
    for (const auto& c : aCases) {
        CParameterFile parameterFile;
        std::istringstream iss(c.pFile);
        parameterFile.ReadStream(iss);
        CRecordingReporter reporter;
        CBasicParameters parameters;
        // Without this flag a StartRun that returns normally would skip the checks in the handler,
        // and the test would pass.
        bool bThrown = false;
        try {
            StartRun(ParseRunSettings(parameterFile), parameters, reporter);
        } catch (const CError& error) {
            bThrown = true;
            EXPECT_EQ(error.LogText(), "") << c.pFile; // found before the log exists: the console's alone
            EXPECT_EQ(error.ConsoleText(), "Cannot read the result directory path from the parameter file.\n");
            EXPECT_EQ(error.Status(), EExitStatus::NoResultPathOrDesign);
        }
        EXPECT_TRUE(bThrown) << c.pFile;
        // The reporter gets the notes alone. The error text travels in the exception, and StartRun
        // does not report it as well.
        EXPECT_EQ(reporter.ConsoleText(), c.pNotes);
        EXPECT_EQ(reporter.LogText(), "");
    }
}

TEST(PrepareCleavageModelFile, NoModelIsReportedAndAFailedCopyIsAnError)
{
    namespace fs = std::filesystem;
    CTempDir dir;
    fs::create_directories(dir.File("out"));
    // A directory of the model's name, which cannot be removed, stands where the copy must go.
    fs::create_directories(dir.File("work/CleavageModel.mat"));
    // The file inside makes the directory non-empty, so a plain remove of that name fails.
    WriteFile(dir.File("work/CleavageModel.mat/kept"), "x");
    CBasicParameters parameters;
    parameters.m_strResultPath = dir.File("out");
    // The model is copied to the current working directory, so the test moves there. Paths from
    // dir.File are still used afterwards, which needs them to be absolute.
    CInDirectory inWork(dir.File("work"));
    ASSERT_TRUE(inWork.Ok());
    // Taken from current_path and not from dir.File, since the system may spell the same directory
    // differently, for instance with symbolic links resolved, and the message is compared exactly.
    const std::string strWorkingCopy = fs::current_path().string() + "/CleavageModel.mat";

    CRecordingReporter reporter;
    // A missing model is no failure: the call returns normally and leaves a notice in console and
    // log.
    PrepareCleavageModelFile(parameters, reporter);
    EXPECT_EQ(reporter.ConsoleText(), "There is not cleavagemodel.mat in " + dir.File("out") + "\n");
    EXPECT_EQ(reporter.LogText(), reporter.ConsoleText());

    reporter.Clear();
    WriteFile(dir.File("out/CleavageModel.mat"), "model");
    bool bThrown = false;
    try {
        PrepareCleavageModelFile(parameters, reporter);
    } catch (const CError& error) {
        bThrown = true;
        EXPECT_EQ(error.ConsoleText(), "Error:\tCannot copy the CleavageModel.mat to the current working directory.\n");
        EXPECT_EQ(error.LogText(), error.ConsoleText());
        EXPECT_EQ(error.Status(), EExitStatus::Stopped);
    }
    EXPECT_TRUE(bThrown);
    // Two texts belong to this failure: the copy reports its own cause through the reporter, and
    // the exception carries the consequence for the run.
    EXPECT_EQ(reporter.ConsoleText(), "Error:\tFail to create" + strWorkingCopy + "\n");
    EXPECT_EQ(reporter.LogText(), reporter.ConsoleText());

    // With the way clear the model is copied, and nothing is said.
    reporter.Clear();
    fs::remove_all(dir.File("work/CleavageModel.mat"));
    PrepareCleavageModelFile(parameters, reporter);
    EXPECT_TRUE(reporter.Empty());
    EXPECT_EQ(ReadFile(dir.File("work/CleavageModel.mat")), "model");
}

TEST(RunSettings, ParsedOnceEachCheckWaitsInItsGroup)
{
    // The run reports a wrong setting where the stage that uses it takes its settings: parsing says
    // nothing and keeps the error in the group it belongs to.
    const std::string strComplete = "OrvanResultPath=\"out\"\nIdentResultDirectoryPath=\"ident\"\n"
                                    "ProteinSequenceFilePath=\"db.fasta\"\nIdentifierParsingRule=\">(\\S+)\"\n"
                                    "IfExistContaminantProtein=\"false\"\n"
                                    "MinLeft=\"2\"\nMinRight=\"3\"\nMaxMiss=\"0\"\nMinMiss=\"4\"\nMaxLeft=\"1\"\nMaxRight=\"0\"\n";
    // Replaces the first occurrence in the complete file. If the text is not there, the check
    // fails and replace then throws std::out_of_range, so an edit that no longer fits cannot pass
    // as an unchanged file.
    const auto edited = [&](const std::string& strFrom, const std::string& strTo) {
        std::string strText = strComplete;
        const size_t iPos = strText.find(strFrom);
        EXPECT_NE(iPos, std::string::npos) << strFrom;
        return strText.replace(iPos, strFrom.size(), strTo);
    };
    // Expected in both the basic and the cleavage group, because a bad identifier rule is kept as
    // an error in each.
    const std::string strBadRule = "Error:\tThe parameter IdentifierParsingRule is not a valid regular expression.\n";
    // An error stays in its group: MinLeft set to 0 or a missing MaxLeft leaves the basic group
    // clean, and a missing identification directory leaves the cleavage group clean. The zeros of
    // MaxMiss and MaxRight in the complete file are accepted.
    const struct {
        std::string strFile;
        std::string strBasicError;
        std::string strCleavageError;
        int iSpectralCount;
        int iSeed;
    } aCases[] = {
        {strComplete, "", "", 2, 0}, // the defaults of the detectability settings
        {strComplete + "SCThresholdDetecTrain=\"5\"\nRandomSeed=\"-3\"\n", "", "", 5, -3},
        {edited("MinLeft=\"2\"", "MinLeft=\"0\""), "",
         "Error:\tThe parameter MinLeft must be at least 1: a clear cleavage site is one that identified peptides end at "
         "and start after.\n",
         2, 0},
        {edited("MaxLeft=\"1\"\n", ""), "", "Error:\tThe format of parameter MaxLeft is not correct.\n", 2, 0},
        {edited("IdentResultDirectoryPath=\"ident\"\n", ""), "Parameter IdentResultDirectoryPath is not correct\n", "", 2, 0},
        {edited(">(\\S+)", "(["), strBadRule, strBadRule, 2, 0},
    };
    for (const auto& c : aCases) {
        CParameterFile parameterFile;
        std::istringstream iss(c.strFile);
        parameterFile.ReadStream(iss);
        const CRunSettings settings = ParseRunSettings(parameterFile);
        EXPECT_TRUE(settings.m_bHasResultPath);
        EXPECT_EQ(settings.m_strResultPath, "out");
        EXPECT_EQ(settings.m_basic.m_error ? settings.m_basic.m_error->ConsoleText() : "", c.strBasicError) << c.strFile;
        EXPECT_EQ(settings.m_cleavage.m_error ? settings.m_cleavage.m_error->ConsoleText() : "", c.strCleavageError)
            << c.strFile;
        // Compared in the failing cases as well: an error in another group does not keep the
        // detectability settings from being filled.
        EXPECT_EQ(settings.m_detectability.m_iSCThresholdDetecTrain, c.iSpectralCount);
        EXPECT_EQ(settings.m_detectability.m_iRandomSeed, c.iSeed);
        // Checked hands out the values only when the group holds no error, and otherwise throws.
        // m_error can be looked at without throwing, as above.
        if (c.strCleavageError.empty()) {
            EXPECT_EQ(settings.m_cleavage.Checked().m_thresholds.m_iMinMiss, 4) << c.strFile;
            EXPECT_EQ(settings.m_cleavage.Checked().m_thresholds.m_iMaxLeft, 1) << c.strFile;
        } else {
            EXPECT_THROW(settings.m_cleavage.Checked(), CError);
        }
    }

    // A basic setting that fails keeps the ones before it: the summary of the failed run lists the
    // inputs it was given.
    CParameterFile parameterFile;
    std::istringstream iss(edited("IfExistContaminantProtein=\"false\"", "IfExistContaminantProtein=\"maybe\""));
    parameterFile.ReadStream(iss);
    const CRunSettings settings = ParseRunSettings(parameterFile);
    ASSERT_TRUE(settings.m_basic.m_error.has_value());
    EXPECT_EQ(settings.m_basic.m_error->LogText(), "Error:\tCannot convert maybe to bool!\n");
    EXPECT_EQ(settings.m_basic.m_values.m_strIdentResultDirectoryPath, "ident");
    EXPECT_EQ(settings.m_basic.m_values.m_strProteinSequenceFilePath, "db.fasta");
    CRecordingReporter reporter;
    CBasicParameters basic;
    basic.m_bWriteRunFiles = false;
    // The call throws, yet the next line finds the path filled in: the values must be handed over
    // before the kept error is thrown.
    EXPECT_THROW(SetBasicParameters(basic, settings, reporter), CError);
    EXPECT_EQ(basic.m_strProteinSequenceFilePath, "db.fasta");
    EXPECT_FALSE(basic.m_bWriteRunFiles); // the caller's, not the file's
    // Only the announcement is in the log. The error is left to whoever catches the exception, so
    // reporting it here too would show it twice.
    EXPECT_EQ(reporter.LogText(), "Set basic parameters\n");
}
