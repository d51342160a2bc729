// The run's views: the funnel from the peptide table to the training sets, the protein filter and
// the run's general statistics.
#include "report/QcReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "results/MultiQcFiles.h"
#include "results/QcInputs.h"
#include "report/QcViewSupport.h"
#include "results/OutputCatalogue.h"
#include "results/ResultFiles.h"
#include "results/StageCounts.h"

namespace fs = std::filesystem;
using namespace qc;

namespace {

// The run opened the peptide table by a path relative to its working directory. Seen from elsewhere,
// that directory is the one from which the result path, as the parameter file wrote it, leads to
// this result directory: the current directory or one above the result directory.
std::string LocatePeptideTable(const std::string& strResultPath, const CStageCounts& counts)
{
    const fs::path table(counts.m_strPeptideTablePath);
    if (table.is_absolute() || counts.m_strResultPathAsWritten.empty()) {
        return table.string();
    }
    std::error_code ec;
    const fs::path resultDirectory = fs::absolute(strResultPath, ec).lexically_normal();
    std::vector<fs::path> vCandidates = {fs::current_path(ec)};
    for (fs::path dir = resultDirectory; !dir.empty(); dir = dir.parent_path()) {
        vCandidates.push_back(dir);
        if (dir == dir.parent_path()) {
            break;
        }
    }
    for (const fs::path& dir : vCandidates) {
        std::error_code ecEquivalent;
        if (fs::equivalent(dir / counts.m_strResultPathAsWritten, resultDirectory, ecEquivalent)) {
            return (dir / table).string();
        }
    }
    return table.string();
}

long long CountPeptideRows(const std::string& strResultPath, const CStageCounts& counts, CRunReporter& reporter)
{
    if (counts.m_strPeptideTablePath.empty()) {
        return -1;
    }
    std::ifstream ifs;
    if (!OpenIfPresent(ifs, LocatePeptideTable(strResultPath, counts), reporter)) {
        return -1;
    }
    return CountTableRows(ifs);
}

// Protein names go into the picture's tooltips: the characters HTML gives a meaning are escaped.
std::string HtmlEscape(const std::string& strText)
{
    // The output is built apart from the input, so the ampersand of an inserted entity is not
    // escaped again: a<b&c becomes a&lt;b&amp;c. Bytes of multi-byte characters fall to the
    // default branch and pass unchanged.
    std::string strOut;
    for (char c : strText) {
        switch (c) {
        case '&':
            strOut += "&amp;";
            break;
        case '<':
            strOut += "&lt;";
            break;
        case '>':
            strOut += "&gt;";
            break;
        case '"':
            strOut += "&quot;";
            break;
        default:
            strOut += c;
        }
    }
    return strOut;
}

// strAnchor (start, middle or end) says which part of the text stands at dX; dY is the baseline.
// strText goes in as it is, so a caller with foreign text escapes it first. strExtra follows a
// closing quote directly and must begin with a space.
std::string SvgText(double dX, double dY, const std::string& strAnchor, const std::string& strText,
                    const std::string& strExtra = "")
{
    return "<text x=\"" + Fixed(dX, 1) + "\" y=\"" + Fixed(dY, 1) + "\" text-anchor=\"" + strAnchor + "\" font-size=\"12\"" +
           strExtra + ">" + strText + "</text>";
}

std::string SvgLine(double dX1, double dY1, double dX2, double dY2, const std::string& strStyle)
{
    return "<line x1=\"" + Fixed(dX1, 1) + "\" y1=\"" + Fixed(dY1, 1) + "\" x2=\"" + Fixed(dX2, 1) + "\" y2=\"" +
           Fixed(dY2, 1) + "\" " + strStyle + "/>";
}

// The funnel as an SVG picture of horizontal bars on a log scale: the steps span from tens to
// hundreds of thousands, and on a linear scale the small ones would not show at all.
std::string RunFunnelSvg(const std::vector<std::pair<std::string, long long>>& vSteps)
{
    // The bars get 760 - 300 - 70 = 390 units. The margin on the right holds the number printed
    // after the longest bar.
    constexpr double kWidth = 760;
    constexpr double kLabelWidth = 300;
    constexpr double kRight = 70;
    constexpr double kRowHeight = 24;
    constexpr double kTop = 10;
    constexpr double kBottom = 40;
    // Starting at 1 keeps the logarithm below defined when there are no steps or all are zero.
    long long iMax = 1;
    for (const auto& [strName, iValue] : vSteps) {
        iMax = std::max(iMax, iValue);
    }
    // The axis ends at the next power of ten: a largest count of 250,000 has a logarithm of 5.4,
    // so the axis runs to 10^6 and a count of 1,000 stands at 300 + 3/6 * 390 = 495. The lower
    // limit of 1 prevents a division by zero in X when the largest count is 1.
    const int iTopPower = std::max(1, static_cast<int>(std::ceil(std::log10(static_cast<double>(iMax)))));
    const double dBarSpan = kWidth - kLabelWidth - kRight;
    // log10 of the count, 1 at the left edge; a step of one still gets a sliver of a bar.
    const auto X = [&](double dCount) { return kLabelWidth + std::log10(std::max(dCount, 1.0)) / iTopPower * dBarSpan; };
    // One row per step: twelve steps give 10 + 12 * 24 + 40 = 338, with the axis at 298. The
    // bottom margin takes the tick labels and the axis title.
    const double dHeight = kTop + kRowHeight * static_cast<double>(vSteps.size()) + kBottom;
    const double dAxis = kTop + kRowHeight * static_cast<double>(vSteps.size());
    std::string strSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(kWidth, 0) + "\" height=\"" +
                         Fixed(dHeight, 0) + "\" font-family=\"sans-serif\">";
    for (int iPower = 0; iPower <= iTopPower; ++iPower) {
        const double dCount = std::pow(10.0, iPower);
        strSvg += SvgLine(X(dCount), kTop, X(dCount), dAxis, "stroke=\"#e5e5e5\"") +
                  SvgText(X(dCount), dAxis + 16, "middle", Fixed(dCount, 0));
    }
    strSvg += SvgText(kLabelWidth + dBarSpan / 2, dHeight - 6, "middle", "Count (log scale)");
    double dY = kTop;
    for (const auto& [strName, iValue] : vSteps) {
        // X(1) is the left edge itself, so a count of one would have no width; the limit gives it
        // two units. A count of zero keeps an empty bar, and its number is still printed.
        const double dBarEnd = iValue > 0 ? std::max(X(static_cast<double>(iValue)), kLabelWidth + 2) : kLabelWidth;
        strSvg += SvgText(kLabelWidth - 8, dY + 16, "end", HtmlEscape(strName));
        // The bar is 16 high and starts 4 below the top of its row, which leaves a gap of 8
        // between neighbours. The title element is what a browser shows as a tooltip.
        strSvg += "<rect x=\"" + Fixed(kLabelWidth, 1) + "\" y=\"" + Fixed(dY + 4, 1) + "\" width=\"" +
                  Fixed(dBarEnd - kLabelWidth, 1) + "\" height=\"" + Fixed(kRowHeight - 8, 1) +
                  "\" fill=\"#1f78b4\"><title>" + HtmlEscape(strName) + ": " + std::to_string(iValue) + "</title></rect>";
        strSvg += SvgText(dBarEnd + 6, dY + 16, "start", std::to_string(iValue));
        dY += kRowHeight;
    }
    return strSvg + "</svg>";
}

CJson RunFunnelSection(const std::string& strResultPath, const CStageCounts& counts, CRunReporter& reporter)
{
    long long iOtherHalf = -1;
    std::ifstream ifsFasta;
    if (counts.m_iKeptProteins >= 0 &&
        OpenIfPresent(ifsFasta, ResultFile(strResultPath, OutputFileName(EOutputFile::IdentifiedProteins)), reporter)) {
        iOtherHalf = CountFastaEntries(ifsFasta);
    }
    const long long iTrainingHalf = iOtherHalf >= 0 ? counts.m_iKeptProteins - iOtherHalf : -1;
    const std::pair<const char*, long long> aSteps[] = {
        {"Peptide rows of the search engine's table", CountPeptideRows(strResultPath, counts, reporter)},
        {"Group-unique peptides", counts.m_iGroupUniquePeptides},
        {"Protein groups", counts.m_iProteinGroups},
        {"Proteins with a sequence", counts.m_iProteinsWithSequence},
        {"Proteins kept by the filter", counts.m_iKeptProteins},
        {"Proteins of the cleavage-training half", iTrainingHalf},
        {"Proteins of the digested half", iOtherHalf},
        {"Clear cleavage sites", counts.m_iCleavageSites},
        {"Clear missed sites", counts.m_iMissedSites},
        {"Digested peptides", counts.m_iDigestedPeptides},
        {"Positive detectability training peptides", counts.m_iHighPeptides},
        {"Negative detectability training peptides", counts.m_iLowPeptides},
    };
    CJson section = QcSection("orvan_run_funnel", kRunParent, "Run funnel",
                              "What each step of the run kept: peptide rows and proteins of the search, the proteins "
                              "kept by the abundance filter and their two halves (one trains the cleavage model, the "
                              "other is digested in silico), the clear sites of the cleavage training set, the "
                              "digested peptides and the training peptides of the detectability model. A step the "
                              "run did not reach is not shown.",
                              "bargraph");
    // An interactive report starts on the log scale too.
    section["pconfig"] = {{"id", "orvan_run_funnel_plot"},
                          {"title", "Run funnel"},
                          {"ylab", "Count"},
                          {"cpswitch", false},
                          {"tt_decimals", 0},
                          {"use_legend", false},
                          {"logswitch", true},
                          {"logswitch_active", true}};
    section["categories"] = {{"count", {{"name", "Count"}, {"color", "#1f78b4"}}}};
    CJson data = CJson::object();
    std::vector<std::pair<std::string, long long>> vShown;
    int iStep = 0;
    for (const auto& [pName, iValue] : aSteps) {
        ++iStep;
        if (iValue < 0) {
            continue;
        }
        // MultiQC sorts the bars by name: the step number keeps the funnel's order.
        char acName[128];
        std::snprintf(acName, sizeof acName, "%02d %s", iStep, pName);
        data[acName] = {{"count", iValue}};
        vShown.emplace_back(pName, iValue);
    }
    section["data"] = data;
    // The report's pictures cannot draw a bar plot on a log scale: the picture of the description
    // does, and the bars below it give the same counts on a linear scale.
    section["description"] = section["description"].get<std::string>() +
                             " The picture shows the counts on a log scale, so that every step is visible; the bars "
                             "below it give the same counts on a linear scale.\n\n<div>" +
                             RunFunnelSvg(vShown) + "</div>";
    return section;
}

// Plot coordinates of the protein filter: coverage 0..1 across, spectral count up on a log scale
// (log10 of 1 + count), as a few proteins hold most spectra.
struct CScatterFrame {
    // With these margins the plot area runs from 70 to 700 across and from 20 to 370 down.
    static constexpr double kWidth = 720;
    static constexpr double kHeight = 420;
    static constexpr double kLeft = 70;
    static constexpr double kRight = 20;
    static constexpr double kTop = 20;
    static constexpr double kBottom = 50;
    // The value of log10(1 + count) at the top edge. Y divides by it, so it must be above zero; it
    // is set from the largest count before the first point is placed.
    double m_dTopLog = 1.0;

    // A coverage of 0.5 stands at 70 + 0.5 * 630 = 385; values outside 0..1 are drawn on the
    // border.
    double X(double dCoverage) const { return kLeft + std::clamp(dCoverage, 0.0, 1.0) * (kWidth - kLeft - kRight); }
    double Y(double dCount) const
    {
        // Adding 1 gives a count of zero a place, on the bottom line. SVG counts y downwards,
        // hence the subtraction: with a top value of 3, a count of 99 has the logarithm 2 and
        // stands at 370 - 2/3 * 350 = 136.7.
        const double dLog = std::log10(1.0 + std::max(dCount, 0.0));
        return kHeight - kBottom - dLog / m_dTopLog * (kHeight - kTop - kBottom);
    }
};

// The scatter plot as an SVG picture: it needs no script, so the report shows it offline too.
std::string ProteinFilterSvg(const std::vector<CProteinRow>& vAll, const std::unordered_set<std::string>& setKept)
{
    CScatterFrame frame;
    // At least 1, so the top value below is at least ceil(log10(2)) = 1 and Y has no zero to
    // divide by.
    double dMaxCount = 1.0;
    // Infinity means that no kept protein has been met yet; the cut-off lines depend on this.
    double dLowestKeptCount = INFINITY;
    double dLowestKeptCoverage = INFINITY;
    for (const CProteinRow& row : vAll) {
        dMaxCount = std::max(dMaxCount, row.m_dSpectralCount);
        // The two tables are matched by protein name. The minima are taken separately and may come
        // from two different proteins, so no point need lie where the dashed lines cross.
        if (setKept.count(row.m_strName) > 0) {
            dLowestKeptCount = std::min(dLowestKeptCount, row.m_dSpectralCount);
            dLowestKeptCoverage = std::min(dLowestKeptCoverage, row.m_dCoverage);
        }
    }
    // Rounded up to a whole power: a largest count of 4,500 gives log10(4501) = 3.65, so the axis
    // goes to 4.
    frame.m_dTopLog = std::ceil(std::log10(1.0 + dMaxCount));
    const double dLeft = CScatterFrame::kLeft;
    const double dRight = CScatterFrame::kWidth - CScatterFrame::kRight;
    const double dTop = CScatterFrame::kTop;
    const double dBottom = CScatterFrame::kHeight - CScatterFrame::kBottom;
    std::string strSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(CScatterFrame::kWidth, 0) +
                         "\" height=\"" + Fixed(CScatterFrame::kHeight, 0) + "\" font-family=\"sans-serif\">";
    const std::string strGrid = "stroke=\"#e5e5e5\"";
    // Whole numbers are counted and divided by ten, so no rounding error builds up and the last
    // line at 1.0 is reached.
    for (int i = 0; i <= 10; i += 2) {
        const double dX = frame.X(i / 10.0);
        strSvg += SvgLine(dX, dTop, dX, dBottom, strGrid) + SvgText(dX, dBottom + 16, "middle", Fixed(i / 10.0, 1));
    }
    for (int iPower = 0; iPower <= static_cast<int>(frame.m_dTopLog); ++iPower) {
        // The ticks are 0, 10, 100 and so on. The first power would be 1, but the bottom line
        // stands for a count of zero, so 1 is taken off there.
        const double dCount = std::pow(10.0, iPower) - (iPower == 0 ? 1.0 : 0.0);
        const double dY = frame.Y(dCount);
        strSvg += SvgLine(dLeft, dY, dRight, dY, strGrid) + SvgText(dLeft - 6, dY + 4, "end", Fixed(dCount, 0));
    }
    strSvg += SvgText((dLeft + dRight) / 2, CScatterFrame::kHeight - 12, "middle", "Sequence coverage");
    // The text is turned about its own anchor point, so both places must name the same position,
    // here 16 and 195. With another centre the label would swing away from the axis.
    strSvg += SvgText(16, (dTop + dBottom) / 2, "middle", "Spectral count",
                      " transform=\"rotate(-90 16 " + Fixed((dTop + dBottom) / 2, 1) + ")\"");
    // Dropped proteins first, so that the kept ones stay visible where they overlap.
    for (const bool bKept : {false, true}) {
        for (const CProteinRow& row : vAll) {
            // Membership is compared with the pass, so a protein is drawn in exactly one of the
            // two passes.
            if ((setKept.count(row.m_strName) > 0) != bKept) {
                continue;
            }
            strSvg += "<circle cx=\"" + Fixed(frame.X(row.m_dCoverage), 1) + "\" cy=\"" +
                      Fixed(frame.Y(row.m_dSpectralCount), 1) + "\" r=\"3.5\" fill=\"" + (bKept ? "#1b9e77" : "#bbbbbb") +
                      "\" fill-opacity=\"0.8\"><title>" + HtmlEscape(row.m_strName) + ": spectral count " +
                      Fixed(row.m_dSpectralCount, 0) + ", coverage " + Fixed(row.m_dCoverage, 3) +
                      (bKept ? ", kept" : ", dropped") + "</title></circle>";
        }
    }
    // Without a kept protein among the points both minima are still infinite and have no place in
    // the plot, so the lines and their labels are left out.
    if (std::isfinite(dLowestKeptCount)) {
        // The lowest spectral count and the lowest coverage among the kept proteins: the two cut-offs.
        const std::string strCut = "stroke=\"#1b9e77\" stroke-dasharray=\"5,4\"";
        const double dY = frame.Y(dLowestKeptCount);
        const double dX = frame.X(dLowestKeptCoverage);
        strSvg += SvgLine(dLeft, dY, dRight, dY, strCut) + SvgLine(dX, dTop, dX, dBottom, strCut);
        strSvg += SvgText(dRight - 4, dY - 5, "end", "lowest kept count " + Fixed(dLowestKeptCount, 0), " fill=\"#1b9e77\"");
        strSvg += SvgText(dX + 4, dTop + 12, "start", "lowest kept coverage " + Fixed(dLowestKeptCoverage, 3),
                          " fill=\"#1b9e77\"");
    }
    strSvg += "</svg>";
    return strSvg;
}

// Fills section and returns true, or returns false with section untouched; the caller then writes
// no file for this view.
bool ProteinFilterSection(const std::string& strResultPath, CJson& section, CRunReporter& reporter)
{
    std::ifstream ifsAll;
    std::ifstream ifsKept;
    if (!OpenIfPresent(ifsAll, ResultFile(strResultPath, OutputFileName(EOutputFile::AllIdentProteins)), reporter) ||
        !OpenIfPresent(ifsKept, ResultFile(strResultPath, OutputFileName(EOutputFile::RemainIdentProteins)), reporter)) {
        return false;
    }
    std::vector<CProteinRow> vAll;
    std::vector<CProteinRow> vKept;
    // Both tables are read within one guarded call: the view needs both, so a refusal of either
    // leaves it out, and a vector that was filled before the refusal is not used.
    const auto fnRead = [&] {
        vAll = ReadProteinTable(ifsAll);
        vKept = ReadProteinTable(ifsKept);
    };
    if (!ReadOrWarn(fnRead, "the protein filter view is left out: ", reporter)) {
        return false;
    }
    std::unordered_set<std::string> setKept;
    for (const CProteinRow& row : vKept) {
        setKept.insert(row.m_strName);
    }
    section = QcSection("orvan_protein_filter", kRunParent, "Protein filter",
                        "Spectral count (log scale) against sequence coverage of every identified protein with a "
                        "sequence. The filter keeps the proteins in the upper half by both measures (green, " +
                            std::to_string(vKept.size()) + " of " + std::to_string(vAll.size()) +
                            "); the grey ones are dropped. The dashed lines mark the lowest count and the lowest "
                            "coverage among the kept proteins.",
                        "html");
    // The data of this section is finished markup, so there is no plot for settings to apply to.
    section.erase("pconfig");
    section["data"] = ProteinFilterSvg(vAll, setKept);
    return true;
}

// RunSummary.json is written by the run when it ends and its layout may grow, so the two figures
// are looked up by name anywhere in it: the first number whose key speaks of wall time (seconds,
// or milliseconds when the key says "ms"), and the first whose key speaks of peak memory, in the
// unit the key names (bytes when it names none).
void FindSummaryFigures(const CJson& json, double& dWallSeconds, double& dPeakMegabytes)
{
    // A plain value at the top level has no key to search, so both figures stay as they were.
    if (!json.is_object() && !json.is_array()) {
        return;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        // A nested object or array is searched on the spot, before the entries that follow it. The
        // key that leads to it is not tested: {"wall": {"seconds": 5}} yields no wall time.
        if (it->is_structured()) {
            FindSummaryFigures(*it, dWallSeconds, dPeakMegabytes);
            continue;
        }
        // Elements of an array have no key, and asking for one throws, so this test must come
        // before it.key().
        if (!json.is_object() || !it->is_number()) {
            continue;
        }
        std::string strKey = it.key();
        // The character goes through unsigned char because tolower is undefined for negative
        // values, which bytes outside ASCII can have.
        std::transform(strKey.begin(), strKey.end(), strKey.begin(), [](unsigned char c) { return std::tolower(c); });
        const double dValue = it->get<double>();
        const auto Has = [&strKey](const char* pPart) { return strKey.find(pPart) != std::string::npos; };
        // NaN marks a figure not found yet. The caller must therefore start both at NaN, and a
        // later match does not replace the first. A key "wallMs" with 90500 gives 90.5 seconds.
        if (std::isnan(dWallSeconds) && Has("wall")) {
            dWallSeconds = Has("ms") || Has("milli") ? dValue / 1000.0 : dValue;
        } else if (std::isnan(dPeakMegabytes) && (Has("peak") || Has("rss"))) {
            // Units are steps of 1024: "peak_rss_kb" with 524288 gives 512, and so does "peak_rss"
            // with 536870912, which is taken as bytes.
            if (Has("kb") || Has("kib") || Has("kilo")) {
                dPeakMegabytes = dValue / 1024.0;
            } else if (Has("mb") || Has("mib") || Has("mega")) {
                dPeakMegabytes = dValue;
            } else if (Has("gb") || Has("gib") || Has("giga")) {
                dPeakMegabytes = dValue * 1024.0;
            } else {
                dPeakMegabytes = dValue / (1024.0 * 1024.0);
            }
        }
    }
}

CJson RunStatsSection(const std::string& strResultPath, const CStageCounts& counts, CRunReporter& reporter)
{
    double dWallSeconds = NAN;
    double dPeakMegabytes = NAN;
    std::ifstream ifsSummary;
    if (OpenIfPresent(ifsSummary, ResultFile(strResultPath, kRunSummaryFileName), reporter)) {
        const CJson summary = CJson::parse(ifsSummary, nullptr, false);
        if (summary.is_discarded()) {
            Warn("RunSummary.json is not valid JSON; run time and peak memory are left out", reporter);
        } else {
            FindSummaryFigures(summary, dWallSeconds, dPeakMegabytes);
        }
    }
    CJson section = QcSection("orvan_run_stats", kRunParent, "", "", "generalstats");
    CJson headers = CJson::object();
    CJson row = CJson::object();
    const auto Add = [&](const char* pKey, double dValue, CJson column) {
        if (!std::isfinite(dValue) || dValue < 0) {
            return;
        }
        headers[pKey] = std::move(column);
        row[pKey] = dValue;
    };
    Add("proteins", static_cast<double>(counts.m_iProteinsWithSequence),
        StatsColumn("Proteins", "Identified proteins with a sequence", "{:,.0f}", "Blues", 10));
    Add("proteins_kept", static_cast<double>(counts.m_iKeptProteins),
        StatsColumn("Kept", "Proteins kept by the abundance filter", "{:,.0f}", "Greens", 20));
    Add("digested_peptides", static_cast<double>(counts.m_iDigestedPeptides),
        StatsColumn("Digested", "Peptides of the in silico digestion", "{:,.0f}", "Purples", 30));
    // The unit in the title and after every value: a bare 12.5 beside counts and AUCs says nothing.
    CJson runTime = StatsColumn("Run time (s)", "Wall time of the run, in seconds", "{:,.1f}", "Oranges", 60);
    runTime["suffix"] = " s";
    CJson peakMemory =
        StatsColumn("Peak memory (MB)", "Peak resident memory of the run, in megabytes", "{:,.0f}", "Reds", 70);
    peakMemory["suffix"] = " MB";
    Add("run_time", dWallSeconds, std::move(runTime));
    Add("peak_memory", dPeakMegabytes, std::move(peakMemory));
    section["pconfig"] = headers;
    section["data"] = {{SampleName(strResultPath), row}};
    return section;
}

} // namespace

namespace {

// The run's views; without the stage counts (bCounts false) the funnel is left out and the general
// statistics hold the run time and memory alone.
std::vector<std::string> WriteRunViews(const std::string& strResultPath, const CStageCounts& counts, bool bCounts,
                                       CRunReporter& reporter)
{
    std::vector<std::string> vWritten;
    if (bCounts) {
        vWritten.push_back(WriteQcSection(strResultPath, RunFunnelSection(strResultPath, counts, reporter), reporter));
    }
    CJson filter;
    if (ProteinFilterSection(strResultPath, filter, reporter)) {
        vWritten.push_back(WriteQcSection(strResultPath, filter, reporter));
    }
    vWritten.push_back(WriteQcSection(strResultPath, RunStatsSection(strResultPath, counts, reporter), reporter));
    return vWritten;
}

} // namespace

std::vector<std::string> WriteRunQcFiles(const std::string& strResultPath, const CStageCounts& counts,
                                         CRunReporter& reporter)
{
    return WriteRunViews(strResultPath, counts, true, reporter);
}

std::vector<std::string> WriteRunQcFiles(const std::string& strResultPath, CRunReporter& reporter)
{
    const std::string strSummaryPath = ResultFile(strResultPath, kRunSummaryFileName);
    std::ifstream ifsSummary;
    if (!OpenIfPresent(ifsSummary, strSummaryPath, reporter)) {
        return {};
    }
    CStageCounts counts;
    const bool bCounts = ReadStageCounts(ifsSummary, counts);
    if (!bCounts) {
        // A summary of an older version has no stage counts, and the run log is for people: the
        // counts are not guessed from it.
        Warn(strSummaryPath + " has no \"" + std::string(kStageCountsKey) +
                 "\" (a run of an older version, or no JSON): the run funnel and the run's counts are left out; "
                 "run the pipeline again to get them",
             reporter);
    }
    return WriteRunViews(strResultPath, counts, bCounts, reporter);
}
