#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <sstream>

#include "common/Error.h"
#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/Path.h"
#include "common/Report.h"
#include "common/TemporaryFiles.h"
#include "common/Text.h"
#include "common/ToolMain.h"
#include "results/DetectabilityTableReader.h"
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
        {"a\tb", '\t', {"a", "b"}},       {"a\tb\n", '\t', {"a", "b"}}, {"a\t\tb", '\t', {"a", "", "b"}},
        {"a\tb\t", '\t', {"a", "b", ""}}, {"\n", '\t', {""}},           {"", '\t', {}},
        {"P1;P2", ';', {"P1", "P2"}},     {"P1", ';', {"P1"}},          {";", ';', {"", ""}},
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
    const double aValues[] = {0.5,         1,    0.123456789, 1e-05,  799.8325, 2235.93, -2.99774,
                              123456789.0, 1e21, -0.0,        0.0001, 100000,   1000000, 3.0e-300};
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

TEST(Report, AnErrorIsReportedOnTheStreamsItsKindNames)
{
    // A library error reaches the console, the log and standard error as the run's own fatal end
    // does; an error before the log leaves the log alone; a note on standard error alone touches
    // neither the console nor the log. Every one ends with its own status.
    const struct {
        const char* pCase;
        CError error;
        const char* pConsole;
        const char* pLog;
        const char* pStandardError;
        int iStatus;
    } aCases[] = {
        {"console and log", CError("Cannot open a.txt\n", "Error:\tCannot open a.txt\n", EExitStatus::NoResultPathOrDesign),
         "Cannot open a.txt\n", "Error:\tCannot open a.txt\n", "Error:\tCannot open a.txt\n", 2},
        {"one text", CError("Error:\tBad table.\n", EExitStatus::InputError), "Error:\tBad table.\n", "Error:\tBad table.\n",
         "Error:\tBad table.\n", 1},
        {"before the log", CError::ConsoleOnly("No result path.\n", EExitStatus::NoResultPathOrDesign), "No result path.\n",
         "", "", 2},
        {"standard error only", CError::StandardErrorOnly("Error:\tThe peptide X is not found.\n", EExitStatus::InputError),
         "", "", "Error:\tThe peptide X is not found.\n", 1},
    };
    for (const auto& c : aCases) {
        std::ostringstream ossError;
        std::streambuf* pOldError = std::cerr.rdbuf(ossError.rdbuf());
        CCapture capture;
        const int iStatus = StatusOf([&] { throw c.error; });
        std::cerr.rdbuf(pOldError);
        EXPECT_EQ(iStatus, c.iStatus) << c.pCase;
        EXPECT_EQ(capture.Console(), c.pConsole) << c.pCase;
        EXPECT_EQ(capture.Log(), c.pLog) << c.pCase;
        EXPECT_EQ(ossError.str(), c.pStandardError) << c.pCase;
    }
}

TEST(OutputFile, AnErrorThrownMidWriteLeavesOnlyTheFinishedFiles)
{
    // A stage writes one file to the end, then fails while writing the next: the unwinding removes
    // the unfinished one (no final name, no temporary name) and keeps the finished one.
    CTempDir dir;
    const auto fnStage = [&] {
        COutputFile done;
        ASSERT_TRUE(done.Open(dir.File("done.txt")));
        done.Write("ok\n");
        done.Close();
        COutputFile half;
        ASSERT_TRUE(half.Open(dir.File("half.txt")));
        half.Write(std::string(3 << 20, 'h')); // part of it is on disk already
        ASSERT_TRUE(std::filesystem::exists(dir.File("half.txt.part")));
        throw CError("Error:\tThe table ends inside a row.\n", EExitStatus::InputError);
    };
    CCapture capture;
    EXPECT_EQ(StatusOf(fnStage), 1);
    EXPECT_EQ(capture.Console(), "Error:\tThe table ends inside a row.\n");
    EXPECT_EQ(ReadFile(dir.File("done.txt")), "ok\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("half.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("half.txt.part")));
}

TEST(OutputFile, AFailedWriteIsFatalNotSuccessAndLeavesNoFile)
{
    // A file size limit of 1 MiB makes every write past it fail (EFBIG) as a full disk would.
    CTempDir dir;
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*pOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string strPath = dir.File("a.txt");
    int iStatus = 0;
    {
        CCapture capture;
        COutputFile file;
        ASSERT_TRUE(file.Open(strPath));
        file.Write(std::string(3 << 20, 'x'));
        iStatus = StatusOf([&] { file.Close(); });
        EXPECT_EQ(capture.Console(), "Error:\tCannot write " + strPath + "\n");
        EXPECT_EQ(capture.Log(), "Error:\tCannot write " + strPath + "\n");
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, pOldHandler);
    EXPECT_EQ(iStatus, -1);
    EXPECT_FALSE(std::filesystem::exists(strPath));
    EXPECT_FALSE(std::filesystem::exists(strPath + ".part"));
    CWrittenFile written;
    EXPECT_FALSE(FindWrittenFile(strPath, written)) << "a file that failed was not written";
}

TEST(OutputFile, KnowsTheBytesAndLinesOfEveryFileItCompleted)
{
    // Lines counted over several buffers, whether written through Write or formatted in the buffer;
    // a last line without a line end is no line, as a reader counting line ends sees it.
    CTempDir dir;
    const std::string strPath = dir.File("rows.txt");
    COutputFile file;
    ASSERT_TRUE(file.Open(strPath));
    std::string strExpected;
    for (int i = 0; i < 300000; ++i) {
        const std::string strLine = std::to_string(i) + (i % 2 == 0 ? "\t0.5\n" : "\n");
        if (i % 3 == 0) {
            file.Write(strLine);
        } else {
            file.Buffer() += strLine;
            file.Flushed();
        }
        strExpected += strLine;
    }
    file.Write("tail");
    strExpected += "tail";
    ASSERT_GT(strExpected.size(), 2u << 20);
    CWrittenFile written;
    EXPECT_FALSE(FindWrittenFile(strPath, written)) << "not complete before it is closed";
    file.Close();
    ASSERT_EQ(ReadFile(strPath), strExpected);
    ASSERT_TRUE(FindWrittenFile(strPath, written));
    EXPECT_EQ(written.m_iByteNum, strExpected.size());
    EXPECT_EQ(written.m_iLineNum, 300000u);

    // The same path written again: the latest file counts.
    ASSERT_TRUE(file.Open(strPath));
    file.Write("a\nb\n");
    file.Close();
    ASSERT_TRUE(FindWrittenFile(strPath, written));
    EXPECT_EQ(written.m_iByteNum, 4u);
    EXPECT_EQ(written.m_iLineNum, 2u);
    EXPECT_FALSE(FindWrittenFile(dir.File("other.txt"), written));
}

TEST(OutputFile, TheFinalNameAppearsOnlyWhenTheFileIsComplete)
{
    CTempDir dir;
    const std::string strPath = dir.File("a.txt");
    WriteFile(strPath, "the previous run's file");
    {
        COutputFile file;
        ASSERT_TRUE(file.Open(strPath));
        file.Write(std::string(3 << 20, 'y')); // more than one buffer: part of it is on disk already
        file.Write("end\n");
        EXPECT_EQ(ReadFile(strPath), "the previous run's file");
        EXPECT_GE(std::filesystem::file_size(strPath + ".part"), 3u << 20);
        file.Close();
        EXPECT_EQ(ReadFile(strPath), std::string(3 << 20, 'y') + "end\n");
        EXPECT_FALSE(std::filesystem::exists(strPath + ".part"));
    }
    {
        // A file that is never closed (the run ends on another fault) takes its temporary file with it.
        COutputFile file;
        ASSERT_TRUE(file.Open(dir.File("b.txt")));
        file.Write(std::string(2 << 20, 'z'));
        EXPECT_TRUE(std::filesystem::exists(dir.File("b.txt.part")));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.txt.part")));
}

TEST(OutputFile, FlushNowMakesTheLinesReadableWhileTheFileIsOpen)
{
    CTempDir dir;
    COutputFile file;
    ASSERT_TRUE(file.Open(dir.File("r.txt")));
    file.Write("1\t0\n");
    file.FlushNow();
    EXPECT_EQ(ReadFile(dir.File("r.txt.part")), "1\t0\n");
    file.Close();
    EXPECT_EQ(ReadFile(dir.File("r.txt")), "1\t0\n");
}

TEST(OutputFile, TheFilesBeingWrittenAreRemovedOnAnEarlyEnd)
{
    // What a stop signal or a fatal end does before the process goes: the files still open lose
    // their temporary names, a file already closed keeps its final name.
    CTempDir dir;
    COutputFile done;
    ASSERT_TRUE(done.Open(dir.File("done.txt")));
    done.Write("ok\n");
    done.Close();
    COutputFile first;
    COutputFile second;
    ASSERT_TRUE(first.Open(dir.File("first.txt")));
    ASSERT_TRUE(second.Open(dir.File("second.txt")));
    RemoveTemporaryFiles();
    EXPECT_FALSE(std::filesystem::exists(dir.File("first.txt.part")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("second.txt.part")));
    EXPECT_EQ(ReadFile(dir.File("done.txt")), "ok\n");
}

TEST(Report, EveryLogMessageIsOnDiskAtOnce)
{
    CTempDir dir;
    ASSERT_TRUE(OpenLogFile(dir.File("Log.txt")));
    std::ostringstream ossConsole;
    std::streambuf* pOld = std::cout.rdbuf(ossConsole.rdbuf());
    Report("Start\n");
    Report("Loaded 3\n", "Loaded 3 rows\n");
    // A killed run keeps exactly this: the file as it is before the log is closed.
    EXPECT_EQ(ReadFile(dir.File("Log.txt")), "Start\nLoaded 3 rows\n");
    std::cout.rdbuf(pOld);
    CloseLogFile();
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
    // A directory under the final name could never be replaced: the file cannot be created.
    std::filesystem::create_directory(dir.File("taken"));
    COutputFile taken;
    EXPECT_FALSE(taken.Open(dir.File("taken")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("taken.part")));
}

namespace {

// What a tool's main throws in the cases of ToolFrame below.
const CError* g_pToolError = nullptr;

int ThrowToolError(int, char**)
{
    throw *g_pToolError;
}

// A tool's end as the shell sees it: its main throws the error inside the frame, with no log open.
[[noreturn]] void EndToolWith(const CError& error)
{
    AttachLogStream(nullptr);
    CloseLogFile();
    g_pToolError = &error;
    char acName[] = "Tool";
    char* apArgs[] = {acName, nullptr};
    std::exit(RunToolMain("Tool", 1, apArgs, ThrowToolError));
}

} // namespace

TEST(ToolFrame, ErrorsOfAToolWithoutALogGoToStandardErrorWithTheirStatus)
{
    // A tool keeps no run log: the run's way of reporting (console, then log) would end on the
    // missing log with status -4. The frame writes the error's console text to standard error
    // instead, ends its last line, and ends the tool with the error's status.
    const CDetectabilityError detectability("Cannot open run/DetectabilityTrainData.txt.");
    const struct {
        const char* pName;
        CError error;
        int iStatus;
        const char* pStderr; // the whole of standard error, as a regular expression
    } aCases[] = {
        {"tool input", CError::ToolInput("line 3 of t.txt: the label is \"2\", not 0 or 1"), 1,
         "^Error:\tline 3 of t\\.txt: the label is \"2\", not 0 or 1\n$"},
        {"detectability", detectability, 1, "^Error:\tCannot open run/DetectabilityTrainData\\.txt\\.\n$"},
        {"run stage", CError("Error:\tCannot open x.fasta\n", "Error:\tCannot open x.fasta (log)\n", EExitStatus::Stopped),
         255, "^Error:\tCannot open x\\.fasta\n$"},
        {"no line end", CError("Error:\tNo line end", EExitStatus::InputError), 1, "^Error:\tNo line end\n$"},
    };
    for (const auto& c : aCases) {
        EXPECT_EXIT(EndToolWith(c.error), ::testing::ExitedWithCode(c.iStatus), c.pStderr) << c.pName;
    }
}
