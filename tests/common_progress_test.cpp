// Progress lines on standard error: one line per step in a log, a bar redrawn in place on a terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/Progress.h"
#include "common/RunReporter.h"

TEST(Progress, CountsReadWithThousandsSeparators)
{
    const std::pair<size_t, const char*> aCases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {51498, "51,498"}, {1234567, "1,234,567"}};
    for (const auto& [i, strExpected] : aCases) {
        EXPECT_EQ(GroupedCount(i), strExpected);
    }
}

TEST(Progress, ALogGetsOneLineWhenTheStepEnds)
{
    std::ostringstream os;
    {
        CProgress progress("Digestion", "peptides", 1500, os, false);
        for (int i = 0; i < 1500; ++i) {
            progress.Advance();
        }
        EXPECT_EQ(os.str(), "") << "nothing before the step ends";
    }
    EXPECT_TRUE(std::regex_match(os.str(), std::regex(R"(Digestion: 1,500 peptides in [0-9.]+ s( \([0-9,]+/s\))?\n)")))
        << os.str();
}

TEST(Progress, ATerminalGetsABarRedrawnInPlaceThenTheFinalLine)
{
    std::ostringstream os;
    CProgress progress("Test set", "rows", 1000, os, true);
    progress.Advance(300);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    progress.Advance(300); // past the redraw interval and the check count: one bar
    const std::string strBar = os.str();
    EXPECT_TRUE(std::regex_search(strBar, std::regex(R"(^\rTest set \[#{14}\.{10}\] 60% 600/1,000 rows)"))) << strBar;
    EXPECT_NE(strBar.find(" left"), std::string::npos) << strBar;
    progress.Advance(400);
    progress.Finish();
    progress.Finish(); // a second end writes nothing more
    const std::string strEnd = os.str().substr(strBar.size());
    EXPECT_TRUE(std::regex_match(strEnd, std::regex("\rTest set: 1,000 rows in .*\x1b\\[K\n"))) << strEnd;
}

TEST(Progress, AStepThatAnErrorCutsShortWritesNoLine)
{
    // The error says why the run stops; a line for the step would claim it ended. A step begun while
    // another error is already being handled still writes its line when it ends.
    std::ostringstream os;
    try {
        CProgress progress("Digestion", "peptides", 100, os, false);
        progress.Advance(40);
        throw std::runtime_error("cut short");
    } catch (const std::runtime_error&) {
        EXPECT_EQ(os.str(), "");
        {
            CProgress cleanup("Clean-up", "files", 2, os, false);
            cleanup.Advance(2);
        }
    }
    EXPECT_TRUE(std::regex_match(os.str(), std::regex(R"(Clean-up: 2 files in [0-9.]+ s( \([0-9,]+/s\))?\n)"))) << os.str();
}

TEST(Progress, SwitchedOffWritesNothing)
{
    std::ostringstream os;
    CProgress::SetEnabled(false);
    {
        CProgress progress("Digestion", "peptides", 10, os, true);
        progress.Advance(10);
    }
    CProgress::SetEnabled(true);
    EXPECT_EQ(os.str(), "");
}

TEST(Progress, StepsOfAThreadTellTheirLinesToItsReporterWhileTheScopeLives)
{
    CRecordingReporter reporter;
    {
        const CProgressToReporter scope(reporter);
        CProgress progress("Digestion", "proteins", 3);
        progress.Advance(3);
        // A step begun on another thread keeps to standard error.
        std::thread other([] { CProgress elsewhere("Elsewhere", "items", 1); });
        other.join();
    }
    {
        // Past the scope, a step writes to standard error again.
        CProgress after("After", "items", 1);
    }
    ASSERT_EQ(reporter.Lines().size(), 1u);
    EXPECT_EQ(reporter.Lines()[0].m_eKind, CRecordingReporter::EKind::Diagnostic);
    EXPECT_TRUE(std::regex_match(reporter.DiagnosticText(), std::regex("Digestion: 3 proteins in [0-9.]+ s( \\([0-9,]+/s\\))?\n")))
        << reporter.DiagnosticText();
}
