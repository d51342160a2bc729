#pragma once
// Progress of a long step on standard error. On a terminal a bar is redrawn in place (percentage,
// items done, rate, time left) at most five times a second; elsewhere (a batch log, a workflow
// engine's log file) the step writes one line when it ends, so logs stay readable. Neither touches
// standard output or the run log.
#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

class CRunReporter;

class CProgress {
public:
    // A step over iTotal items ("peptides", "sites") reported on standard error.
    CProgress(std::string strStep, std::string strUnit, size_t iTotal);
    // The same on a stream of the caller's (tests); bTerminal chooses the live bar.
    CProgress(std::string strStep, std::string strUnit, size_t iTotal, std::ostream& os, bool bTerminal);
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;
    ~CProgress();

    // Counts iItems more items done; cheap enough to call once per item.
    void Advance(size_t iItems = 1)
    {
        m_iDone += iItems;
        if (m_bTerminal && m_iDone >= m_iNextCheck) {
            Redraw();
        }
    }
    // Ends the step: the last bar, or the step's one line. Called by the destructor if not before,
    // unless an exception is leaving the step.
    void Finish();

    // Progress can be switched off for a whole process (tests that compare standard error).
    static void SetEnabled(bool bEnabled);

private:
    using CClock = std::chrono::steady_clock;
    void Redraw();
    std::string Line(double dSeconds) const;

    std::string m_strStep;
    std::string m_strUnit;
    size_t m_iTotal = 0;
    size_t m_iDone = 0;
    size_t m_iNextCheck = 0;
    std::ostream* m_pStream = nullptr;
    // Set instead of the stream on a thread whose steps tell their lines to a reporter.
    CRunReporter* m_pReporter = nullptr;
    bool m_bTerminal = false;
    bool m_bFinished = false;
    // Exceptions in flight when the step began: more at its end means an error cut it short.
    int m_iUncaughtAtStart = 0;
    CClock::time_point m_start;
    CClock::time_point m_lastDraw;
};

// While it lives, the steps begun on this thread tell their one line to the reporter's Diagnostic
// instead of standard error, and draw no live bar: work done beside other work keeps its lines, to be
// told later in their order, so that standard error does not change with the threads' timing.
class CProgressToReporter {
public:
    explicit CProgressToReporter(CRunReporter& reporter);
    ~CProgressToReporter();
    CProgressToReporter(const CProgressToReporter&) = delete;
    CProgressToReporter& operator=(const CProgressToReporter&) = delete;

private:
    CRunReporter* m_pPrevious;
};

// "12,345": a count with thousands separators, as people read them.
std::string GroupedCount(size_t i);
