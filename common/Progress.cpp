/*
 * Counts the items of a long step and tells how it went, as a live bar on a terminal or as one
 * closing line elsewhere. The constructor settles where the output goes: a stream, the reporter
 * set for this thread by CProgressToReporter, or nowhere when progress is switched off. Advance
 * calls Redraw only for a live bar, and Finish, called directly or by the destructor, writes the
 * closing line once.
 */
#include "common/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>

#include "common/RunReporter.h"

namespace {
bool g_bProgressEnabled = true;
// The reporter that this thread's steps tell their lines to, when one is set.
thread_local CRunReporter* t_pThreadReporter = nullptr;
// Items between two looks at the clock on a terminal.
constexpr size_t kCheckEvery = 256;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr int kBarWidth = 24;

std::string Fixed(double d, int iDecimals)
{
    char acBuffer[64];
    std::snprintf(acBuffer, sizeof acBuffer, "%.*f", iDecimals, d);
    return acBuffer;
}

std::string Duration(double dSeconds)
{
    if (dSeconds < 60.0) {
        return Fixed(dSeconds, dSeconds < 10.0 ? 1 : 0) + " s";
    }
    // Rounded to whole seconds before the split, so 119.6 becomes 120 and reads "2 min 0 s", not
    // "1 min 60 s".
    const long long iSeconds = static_cast<long long>(dSeconds + 0.5);
    return std::to_string(iSeconds / 60) + " min " + std::to_string(iSeconds % 60) + " s";
}
} // namespace

std::string GroupedCount(size_t i)
{
    std::string strDigits = std::to_string(i);
    // Works from the right so that the positions still to come stay valid: 1234567 gets a comma at
    // 4, then at 1, and becomes "1,234,567". Up to three digits the loop does not run.
    for (int iPos = static_cast<int>(strDigits.size()) - 3; iPos > 0; iPos -= 3) {
        strDigits.insert(static_cast<size_t>(iPos), ",");
    }
    return strDigits;
}

void CProgress::SetEnabled(bool bEnabled)
{
    g_bProgressEnabled = bEnabled;
}

CProgress::CProgress(std::string strStep, std::string strUnit, size_t iTotal)
    : CProgress(std::move(strStep), std::move(strUnit), iTotal, std::cerr,
                t_pThreadReporter == nullptr && isatty(STDERR_FILENO) == 1)
{
    // A null stream here means progress is switched off, and the reporter is then not set either,
    // so the step stays silent on every path.
    if (t_pThreadReporter != nullptr && m_pStream != nullptr) {
        m_pReporter = t_pThreadReporter;
        m_pStream = nullptr;
    }
}

// The previous reporter is kept and put back by the destructor, so these objects can be nested.
// The pointer is per thread, so the object must be destroyed on the thread that made it.
CProgressToReporter::CProgressToReporter(CRunReporter& reporter) : m_pPrevious(t_pThreadReporter)
{
    t_pThreadReporter = &reporter;
}

CProgressToReporter::~CProgressToReporter()
{
    t_pThreadReporter = m_pPrevious;
}

CProgress::CProgress(std::string strStep, std::string strUnit, size_t iTotal, std::ostream& os, bool bTerminal)
    : m_strStep(std::move(strStep)), m_strUnit(std::move(strUnit)), m_iTotal(iTotal), m_pStream(&os), m_bTerminal(bTerminal),
      m_start(CClock::now()), m_lastDraw(m_start)
{
    m_iNextCheck = kCheckEvery;
    // Kept as a count, not a flag, so that a step begun while another exception is already
    // unwinding can still write its line.
    m_iUncaughtAtStart = std::uncaught_exceptions();
    if (!g_bProgressEnabled) {
        m_pStream = nullptr;
        m_bTerminal = false;
    }
}

CProgress::~CProgress()
{
    // A step that an error cut short has not ended: its line would give a count it never reached,
    // and the error says why the run stops.
    if (std::uncaught_exceptions() > m_iUncaughtAtStart) {
        return;
    }
    Finish();
}

std::string CProgress::Line(double dSeconds) const
{
    const double dRate = dSeconds > 0.0 ? static_cast<double>(m_iDone) / dSeconds : 0.0;
    std::string strLine = m_strStep + ": " + GroupedCount(m_iDone);
    // Finish sets m_bFinished before it calls this, so the closing line leaves the total out:
    // 1,200 sites in 3 seconds end as "1,200 sites in 3.0 s (400/s)".
    if (m_iTotal > 0 && !m_bFinished) {
        strLine += "/" + GroupedCount(m_iTotal);
    }
    strLine += " " + m_strUnit + " in " + Duration(dSeconds);
    if (dRate > 0.0) {
        strLine += " (" + GroupedCount(static_cast<size_t>(dRate + 0.5)) + "/s)";
    }
    return strLine;
}

void CProgress::Redraw()
{
    // Moved on even when nothing is drawn, so the clock is read about once per kCheckEvery items
    // and not on each Advance after the first check.
    m_iNextCheck = m_iDone + kCheckEvery;
    const CClock::time_point now = CClock::now();
    if (now - m_lastDraw < kRedrawInterval) {
        return;
    }
    m_lastDraw = now;
    const double dSeconds = std::chrono::duration<double>(now - m_start).count();
    // The cap matters when more items are done than announced: without it the count of dots below
    // would go negative and turn into a huge size_t. With 300 of 1,200 done the share is 0.25,
    // which gives 6 marks and 18 dots.
    const double dShare = m_iTotal > 0 ? std::min(1.0, static_cast<double>(m_iDone) / static_cast<double>(m_iTotal)) : 0.0;
    const int iFilled = static_cast<int>(dShare * kBarWidth);
    std::string strBar = "\r" + m_strStep + " [" + std::string(static_cast<size_t>(iFilled), '#') +
                         std::string(static_cast<size_t>(kBarWidth - iFilled), '.') + "] " + Fixed(100.0 * dShare, 0) +
                         "% " + GroupedCount(m_iDone) + "/" + GroupedCount(m_iTotal) + " " + m_strUnit;
    if (dSeconds > 0.0 && m_iDone > 0) {
        const double dRate = static_cast<double>(m_iDone) / dSeconds;
        strBar += ", " + GroupedCount(static_cast<size_t>(dRate + 0.5)) + "/s";
        // The counts are unsigned, so the difference is taken only when items remain. At 300 of
        // 1,200 after 3 seconds the rate is 100 and the bar says "9.0 s left".
        if (m_iTotal > m_iDone) {
            strBar += ", " + Duration(static_cast<double>(m_iTotal - m_iDone) / dRate) + " left";
        }
    }
    // Clear what a longer previous bar left behind.
    *m_pStream << strBar << "\x1b[K" << std::flush;
}

void CProgress::Finish()
{
    if (m_bFinished) {
        return;
    }
    m_bFinished = true;
    const double dSeconds = std::chrono::duration<double>(CClock::now() - m_start).count();
    // Tested before the stream, because a step that has a reporter has a null stream as well.
    if (m_pReporter != nullptr) {
        m_pReporter->Diagnostic(Line(dSeconds) + "\n");
        return;
    }
    if (m_pStream == nullptr) {
        return;
    }
    *m_pStream << (m_bTerminal ? "\r" : "") << Line(dSeconds) << (m_bTerminal ? "\x1b[K\n" : "\n") << std::flush;
}
