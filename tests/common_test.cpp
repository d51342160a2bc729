#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/Path.h"
#include "common/Report.h"
#include "common/Text.h"
#include "tests/TestSupport.h"

using namespace testsupport;

TEST(SplitString, FieldsAsTheTableReadersNeedThem)
{
    struct Case {
        std::string strLine;
        char cDelimiter;
        std::vector<std::string> vExpected;
    };
    const Case aCases[] = {
        {"a\tb", '\t', {"a", "b"}},
        {"a\tb\n", '\t', {"a", "b"}},
        {"a\t\tb", '\t', {"a", "", "b"}},
        {"a\tb\t", '\t', {"a", "b", ""}},
        {"\n", '\t', {""}},
        {"", '\t', {}},
        {"P1;P2", ';', {"P1", "P2"}},
        {"P1", ';', {"P1"}},
        {";", ';', {"", ""}},
        {"\t\t", '\t', {"", "", ""}},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(SplitString(c.strLine, c.cDelimiter), c.vExpected) << "line: " << c.strLine;
    }
}

TEST(ReadTextLine, DropsOnlyTheCarriageReturnBeforeALineFeed)
{
    std::istringstream iss("a\r\nb\n\r\nc\rd\r");
    std::string strLine;
    bool bLineFeed = false;
    ASSERT_TRUE(ReadTextLine(iss, strLine, bLineFeed));
    EXPECT_EQ(strLine, "a");
    EXPECT_TRUE(bLineFeed);
    ASSERT_TRUE(ReadTextLine(iss, strLine, bLineFeed));
    EXPECT_EQ(strLine, "b");
    ASSERT_TRUE(ReadTextLine(iss, strLine, bLineFeed));
    EXPECT_EQ(strLine, "");
    // A last line without a line feed keeps its carriage return: it does not stand before a line feed.
    ASSERT_TRUE(ReadTextLine(iss, strLine, bLineFeed));
    EXPECT_EQ(strLine, "c\rd\r");
    EXPECT_FALSE(bLineFeed);
    EXPECT_FALSE(ReadTextLine(iss, strLine, bLineFeed));
}

TEST(ReadTextLine, ReadsVeryLongLinesWhole)
{
    const std::string strLong(1 << 20, 'K');
    std::istringstream iss(strLong + "\nX");
    std::string strLine;
    ASSERT_TRUE(ReadTextLine(iss, strLine));
    EXPECT_EQ(strLine.size(), strLong.size());
    ASSERT_TRUE(ReadTextLine(iss, strLine));
    EXPECT_EQ(strLine, "X");
}

TEST(NumberOutput, MatchesPrintfG6)
{
    const double aValues[] = {0.5, 1, 0.123456789, 1e-05, 799.8325, 2235.93, -2.99774, 123456789.0,
                              1e21, -0.0, 0.0001, 100000, 1000000, 3.0e-300};
    for (double d : aValues) {
        char acExpected[64];
        std::snprintf(acExpected, sizeof(acExpected), "%.6g", d);
        EXPECT_EQ(FormatDouble(d), acExpected);
    }
    EXPECT_EQ(FormatDouble(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(FormatDouble(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(FormatDouble(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(FormatDouble(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(DoubleToString(12), "12.000000");
    EXPECT_EQ(DoubleToString(0), "0.000000");
}

TEST(JoinPath, ReplacesTheLeadingBackslashOnly)
{
    EXPECT_EQ(JoinPath("/data/run 1", "\\Log.txt"), "/data/run 1/Log.txt");
    EXPECT_EQ(JoinPath("C:\\runs\\", "\\Log.txt"), "C:\\runs\\/Log.txt");
    EXPECT_EQ(JoinPath("out", "\\HighDetectedPeptides0.txt"), "out/HighDetectedPeptides0.txt");
}

TEST(Report, ConsoleThenLogAndFatalClosesTheLog)
{
    CCapture capture;
    Report("Loaded 3\n");
    EXPECT_EQ(capture.Console(), "Loaded 3\n");
    EXPECT_EQ(capture.Log(), "Loaded 3\n");
    EXPECT_EQ(StatusOf([] { Fatal("console text\n", "Error:\tlog text\n", EExitStatus::NoResultPathOrDesign); }), 2);
    EXPECT_EQ(capture.Log(), "Loaded 3\nError:\tlog text\n");
    EXPECT_FALSE(IsLogOpen());
    // With the log closed, any further log message ends the process with -4.
    EXPECT_EQ(StatusOf([] { WriteLog("late\n"); }), -4);
    EXPECT_EQ(capture.Console(), "Loaded 3\nconsole text\nPlease check the log file is opening.\n");
}

TEST(OutputFile, AFailedWriteIsFatalNotSuccess)
{
    CCapture capture;
    COutputFile file;
    ASSERT_TRUE(file.Open("/dev/full"));
    file.Write(std::string(3 << 20, 'x'));
    EXPECT_EQ(StatusOf([&] { file.Close(); }), -1);
    EXPECT_EQ(capture.Console(), "Error:\tCannot write /dev/full\n");
    EXPECT_EQ(capture.Log(), "Error:\tCannot write /dev/full\n");
}

TEST(OutputFile, WritesEverythingAndReportsCreationFailure)
{
    CTempDir dir;
    COutputFile file;
    ASSERT_TRUE(file.Open(dir.File("a.txt")));
    file.Write("x\t");
    file.WriteDouble(0.5);
    file.Write('\n');
    file.WriteInt(-7);
    file.Close();
    EXPECT_EQ(ReadFile(dir.File("a.txt")), "x\t0.5\n-7");
    COutputFile missing;
    EXPECT_FALSE(missing.Open(dir.File("no/such/dir/a.txt")));
}
