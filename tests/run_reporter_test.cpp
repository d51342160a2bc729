#include <gtest/gtest.h>

#include <string>

#include "common/Error.h"
#include "common/RunReporter.h"
#include "results/MultiQcFiles.h"
#include "tests/TestSupport.h"

using namespace testsupport;

// A stage's lines recorded in one reporter reach another in the same order and with the same kinds,
// so that a block computed on a worker thread reports exactly as if it had run on the writer's thread.
TEST(RunReporter, RecordedLinesReachTheTargetInOrderWithTheirKinds)
{
    CRecordingReporter block;
    block.Report("console one\n", "log one\n");
    block.Diagnostic("Warning:\tnote\n");
    block.Console("console only\n");
    block.Log("log only\n");
    block.Report("both\n");

    CRecordingReporter target;
    block.Emit(target);
    EXPECT_TRUE(block.Empty());
    EXPECT_EQ(target.ConsoleText(), "console one\nconsole only\nboth\n");
    EXPECT_EQ(target.LogText(), "log one\nlog only\nboth\n");
    EXPECT_EQ(target.DiagnosticText(), "Warning:\tnote\n");
    ASSERT_EQ(target.Lines().size(), 5u);
    EXPECT_EQ(target.Lines()[1].m_eKind, CRecordingReporter::EKind::Diagnostic);
    EXPECT_EQ(target.Lines()[3].m_eKind, CRecordingReporter::EKind::Log);
}

// A run stage reused by a tool: its console and log lines are dropped, its standard-error notes pass,
// and so do the error lines of its console, which the run itself repeats on standard error.
TEST(RunReporter, AStageReusedByAToolKeepsOnlyItsStandardErrorAndErrorLines)
{
    const struct {
        const char* pName;
        void (*fnSay)(CRunReporter&);
        const char* pExpected;
    } aCases[] = {
        {"progress line", [](CRunReporter& r) { r.Report("Load 3 protein groups.\n"); }, ""},
        {"log only", [](CRunReporter& r) { r.Log("Error:\tonly the log keeps this\n"); }, ""},
        {"note", [](CRunReporter& r) { r.Diagnostic("Warning:\tadvice\n"); }, "Warning:\tadvice\n"},
        {"error line among others",
         [](CRunReporter& r) { r.Report("first\nError:\tCannot find protein P1\nlast\n", "log\n"); },
         "Error:\tCannot find protein P1\n"},
        {"write error", [](CRunReporter& r) { r.Console("Error when writing \"x\".\n"); }, "Error when writing \"x\".\n"},
        {"error word later in the line", [](CRunReporter& r) { r.Console("No Error: here\n"); }, ""},
        {"error line without its end", [](CRunReporter& r) { r.Console("Error:\tcut"); }, "Error:\tcut"},
    };
    for (const auto& c : aCases) {
        CRecordingReporter target;
        CStandardErrorOnlyReporter quiet(target);
        c.fnSay(quiet);
        EXPECT_EQ(target.DiagnosticText(), c.pExpected) << c.pName;
        EXPECT_EQ(target.ConsoleText(), "") << c.pName;
        EXPECT_EQ(target.LogText(), "") << c.pName;
    }
}

// Whether a view that cannot be written ends the program is the reporter's policy, which the
// program sets when it makes its reporter: the run's is fatal, a tool's without a run log a warning.
TEST(RunReporter, AnUnwritableViewIsFatalOnlyForAReporterWithARunLog)
{
    CTempDir dir;
    const std::string strMissing = dir.File("missing");
    CConsoleLogReporter run;
    CStandardErrorOnlyReporter reused(run);
    EXPECT_TRUE(run.KeepsRunLog());
    EXPECT_TRUE(reused.KeepsRunLog()); // a stage reused under the run's reporter follows it
    EXPECT_THROW(WriteResultText(strMissing, "view_mqc.json", "{}\n", run), CError);

    CRecordingReporter tool;
    EXPECT_FALSE(tool.KeepsRunLog());
    EXPECT_EQ(WriteResultText(strMissing, "view_mqc.json", "{}\n", tool), strMissing + "/view_mqc.json");
    EXPECT_EQ(tool.DiagnosticText().rfind("Warning:\t", 0), 0u) << tool.DiagnosticText();
    EXPECT_NE(tool.DiagnosticText().find("the QC report goes without this view"), std::string::npos);
    const std::vector<std::string> vUnwritten = UnwrittenQcFiles();
    ASSERT_FALSE(vUnwritten.empty());
    EXPECT_EQ(vUnwritten.back(), strMissing + "/view_mqc.json");
    EXPECT_FALSE(CConsoleLogReporter(CConsoleLogReporter::ELog::None).KeepsRunLog());
}
