#include "report/QcReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <unordered_set>

#include "cleavage/predictor/CleavageModelFile.h"
#include "common/Path.h"
#include "common/Report.h"
#include "common/Text.h"
#include "report/MultiQcFiles.h"
#include "report/QcInputs.h"

namespace fs = std::filesystem;

namespace {

const CQcParent kRunParent{
    "orvan_run", "Identification run",
    "How the run went from the search engine's peptide table to the training sets of the cleavage and "
    "detectability models."};
const CQcParent kCleavageParent{
    "orvan_cleavage_model", "Trypsin cleavage model",
    "A logistic regression over the eight residues around each K/R that predicts whether trypsin cuts there."};
const CQcParent kDetectabilityParent{
    "orvan_detectability_model", "Peptide detectability model",
    "Predicts which digested peptides of a protein the mass spectrometer will identify. Every figure here is "
    "out-of-fold: each peptide was scored by a model that never saw its protein."};
// The general statistics of all three parts share one namespace, so the columns stand together.
const char* kStatsNamespace = "Orvan";

constexpr int kHistogramBins = 20;
constexpr size_t kMaxCurvePoints = 1000;
constexpr int kMaxTopK = 10;

void Warn(const std::string& strWhat)
{
    WriteDiagnostic("Warning:\tQC report: " + strWhat + "\n");
}

std::string ResultFile(const std::string& strResultPath, const std::string& strName)
{
    return JoinPath(strResultPath, "\\" + strName);
}

// Opens a file that a view needs; false without a word when it does not exist.
bool OpenIfPresent(std::ifstream& ifs, const std::string& strPath)
{
    std::error_code ec;
    if (!fs::exists(strPath, ec)) {
        return false;
    }
    if (!OpenInputFile(ifs, strPath)) {
        Warn("cannot open " + strPath);
        return false;
    }
    return true;
}

// The run's name in the general statistics: the name of its result directory.
std::string SampleName(const std::string& strResultPath)
{
    std::error_code ec;
    fs::path path = fs::absolute(strResultPath, ec).lexically_normal();
    if (path.filename().empty()) {
        path = path.parent_path();
    }
    return path.filename().empty() ? strResultPath : path.filename().string();
}

std::string Fixed(double d, int iDecimals)
{
    char acBuffer[64];
    std::snprintf(acBuffer, sizeof acBuffer, "%.*f", iDecimals, d);
    return acBuffer;
}

// A general statistics column; iPlacement orders the columns of the three parts among themselves.
CJson StatsColumn(const std::string& strTitle, const std::string& strDescription, const std::string& strFormat,
                  const std::string& strScale, int iPlacement)
{
    return CJson{{"title", strTitle},       {"description", strDescription}, {"namespace", kStatsNamespace},
                 {"format", strFormat},     {"scale", strScale},             {"placement", iPlacement}};
}

// MultiQC settings for this result directory's report: sections in the order of the workflow, and
// plots drawn as pictures, since Debian's MultiQC fetches its charting script from the web and an
// interactive plot stays empty offline. MultiQC reads the file by itself when started in the result
// directory, otherwise with -c. Higher module order comes first, lower section order comes first.
const char* kMultiQcConfig =
    "# MultiQC settings for the QC report of this result directory:\n"
    "#     multiqc -c RESULT/multiqc_config.yaml RESULT\n"
    "title: \"Peptide detectability run\"\n"
    "subtitle: \"Identification run, trypsin cleavage model and peptide detectability model\"\n"
    "plots_force_flat: true\n"
    "report_section_order:\n"
    "  orvan_run: {order: 300}\n"
    "  orvan_cleavage_model: {order: 200}\n"
    "  orvan_detectability_model: {order: 100}\n"
    "  orvan_run_funnel: {order: 10}\n"
    "  orvan_protein_filter: {order: 20}\n"
    "  orvan_cleavage_weights: {order: 10}\n"
    "  orvan_cleavage_roc: {order: 20}\n"
    "  orvan_cleavage_scores: {order: 30}\n"
    "  orvan_detectability_metrics: {order: 10}\n"
    "  orvan_detectability_roc: {order: 20}\n"
    "  orvan_detectability_pr: {order: 30}\n"
    "  orvan_detectability_scores: {order: 40}\n"
    "  orvan_detectability_topk: {order: 50}\n";

// ---- The run -------------------------------------------------------------------------------------

// The run opened the peptide table by a path relative to its working directory. Seen from elsewhere,
// that directory is the one from which the result path, as the parameter file wrote it, leads to
// this result directory: the current directory or one above the result directory.
std::string LocatePeptideTable(const std::string& strResultPath, const CRunLogCounts& counts)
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

long long CountPeptideRows(const std::string& strResultPath, const CRunLogCounts& counts)
{
    if (counts.m_strPeptideTablePath.empty()) {
        return -1;
    }
    std::ifstream ifs;
    if (!OpenIfPresent(ifs, LocatePeptideTable(strResultPath, counts))) {
        return -1;
    }
    return CountTableRows(ifs);
}

CJson RunFunnelSection(const std::string& strResultPath, const CRunLogCounts& counts)
{
    long long iOtherHalf = -1;
    std::ifstream ifsFasta;
    if (counts.m_iKeptProteins >= 0 && OpenIfPresent(ifsFasta, ResultFile(strResultPath, "IdentifiedProteins.fasta"))) {
        iOtherHalf = CountFastaEntries(ifsFasta);
    }
    const long long iTrainingHalf = iOtherHalf >= 0 ? counts.m_iKeptProteins - iOtherHalf : -1;
    const std::pair<const char*, long long> aSteps[] = {
        {"Peptide rows of the search engine's table", CountPeptideRows(strResultPath, counts)},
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
    section["pconfig"] = {{"id", "orvan_run_funnel_plot"}, {"title", "Run funnel"}, {"ylab", "Count"},
                          {"cpswitch", false}, {"tt_decimals", 0}, {"use_legend", false}};
    section["categories"] = {{"count", {{"name", "Count"}, {"color", "#1f78b4"}}}};
    CJson data = CJson::object();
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
    }
    section["data"] = data;
    return section;
}

// Plot coordinates of the protein filter: coverage 0..1 across, spectral count up on a log scale
// (log10 of 1 + count), as a few proteins hold most spectra.
struct CScatterFrame {
    static constexpr double kWidth = 720;
    static constexpr double kHeight = 420;
    static constexpr double kLeft = 70;
    static constexpr double kRight = 20;
    static constexpr double kTop = 20;
    static constexpr double kBottom = 50;
    double m_dTopLog = 1.0;

    double X(double dCoverage) const { return kLeft + std::clamp(dCoverage, 0.0, 1.0) * (kWidth - kLeft - kRight); }
    double Y(double dCount) const
    {
        const double dLog = std::log10(1.0 + std::max(dCount, 0.0));
        return kHeight - kBottom - dLog / m_dTopLog * (kHeight - kTop - kBottom);
    }
};

std::string SvgText(double x, double y, const std::string& strAnchor, const std::string& strText,
                    const std::string& strExtra = "")
{
    return "<text x=\"" + Fixed(x, 1) + "\" y=\"" + Fixed(y, 1) + "\" text-anchor=\"" + strAnchor +
           "\" font-size=\"12\"" + strExtra + ">" + strText + "</text>";
}

std::string SvgLine(double x1, double y1, double x2, double y2, const std::string& strStyle)
{
    return "<line x1=\"" + Fixed(x1, 1) + "\" y1=\"" + Fixed(y1, 1) + "\" x2=\"" + Fixed(x2, 1) + "\" y2=\"" +
           Fixed(y2, 1) + "\" " + strStyle + "/>";
}

// Protein names go into the picture's tooltips: the characters HTML gives a meaning are escaped.
std::string HtmlEscape(const std::string& strText)
{
    std::string strOut;
    for (char c : strText) {
        switch (c) {
        case '&': strOut += "&amp;"; break;
        case '<': strOut += "&lt;"; break;
        case '>': strOut += "&gt;"; break;
        case '"': strOut += "&quot;"; break;
        default: strOut += c;
        }
    }
    return strOut;
}

// The scatter plot as an SVG picture: it needs no script, so the report shows it offline too.
std::string ProteinFilterSvg(const std::vector<CProteinRow>& vAll, const std::unordered_set<std::string>& setKept)
{
    CScatterFrame frame;
    double dMaxCount = 1.0;
    double dLowestKeptCount = INFINITY;
    double dLowestKeptCoverage = INFINITY;
    for (const CProteinRow& row : vAll) {
        dMaxCount = std::max(dMaxCount, row.m_dSpectralCount);
        if (setKept.count(row.m_strName) > 0) {
            dLowestKeptCount = std::min(dLowestKeptCount, row.m_dSpectralCount);
            dLowestKeptCoverage = std::min(dLowestKeptCoverage, row.m_dCoverage);
        }
    }
    frame.m_dTopLog = std::ceil(std::log10(1.0 + dMaxCount));
    const double xLeft = CScatterFrame::kLeft;
    const double xRight = CScatterFrame::kWidth - CScatterFrame::kRight;
    const double yTop = CScatterFrame::kTop;
    const double yBottom = CScatterFrame::kHeight - CScatterFrame::kBottom;
    std::string strSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(CScatterFrame::kWidth, 0) +
                         "\" height=\"" + Fixed(CScatterFrame::kHeight, 0) + "\" font-family=\"sans-serif\">";
    const std::string strGrid = "stroke=\"#e5e5e5\"";
    for (int i = 0; i <= 10; i += 2) {
        const double x = frame.X(i / 10.0);
        strSvg += SvgLine(x, yTop, x, yBottom, strGrid) + SvgText(x, yBottom + 16, "middle", Fixed(i / 10.0, 1));
    }
    for (int iPower = 0; iPower <= static_cast<int>(frame.m_dTopLog); ++iPower) {
        const double dCount = std::pow(10.0, iPower) - (iPower == 0 ? 1.0 : 0.0);
        const double y = frame.Y(dCount);
        strSvg += SvgLine(xLeft, y, xRight, y, strGrid) + SvgText(xLeft - 6, y + 4, "end", Fixed(dCount, 0));
    }
    strSvg += SvgText((xLeft + xRight) / 2, CScatterFrame::kHeight - 12, "middle", "Sequence coverage");
    strSvg += SvgText(16, (yTop + yBottom) / 2, "middle", "Spectral count",
                      " transform=\"rotate(-90 16 " + Fixed((yTop + yBottom) / 2, 1) + ")\"");
    // Dropped proteins first, so that the kept ones stay visible where they overlap.
    for (const bool bKept : {false, true}) {
        for (const CProteinRow& row : vAll) {
            if ((setKept.count(row.m_strName) > 0) != bKept) {
                continue;
            }
            strSvg += "<circle cx=\"" + Fixed(frame.X(row.m_dCoverage), 1) + "\" cy=\"" +
                      Fixed(frame.Y(row.m_dSpectralCount), 1) + "\" r=\"3.5\" fill=\"" +
                      (bKept ? "#1b9e77" : "#bbbbbb") + "\" fill-opacity=\"0.8\"><title>" +
                      HtmlEscape(row.m_strName) + ": spectral count " + Fixed(row.m_dSpectralCount, 0) +
                      ", coverage " + Fixed(row.m_dCoverage, 3) + (bKept ? ", kept" : ", dropped") +
                      "</title></circle>";
        }
    }
    if (std::isfinite(dLowestKeptCount)) {
        // The lowest spectral count and the lowest coverage among the kept proteins: the two cut-offs.
        const std::string strCut = "stroke=\"#1b9e77\" stroke-dasharray=\"5,4\"";
        const double y = frame.Y(dLowestKeptCount);
        const double x = frame.X(dLowestKeptCoverage);
        strSvg += SvgLine(xLeft, y, xRight, y, strCut) + SvgLine(x, yTop, x, yBottom, strCut);
        strSvg += SvgText(xRight - 4, y - 5, "end", "lowest kept count " + Fixed(dLowestKeptCount, 0),
                          " fill=\"#1b9e77\"");
        strSvg += SvgText(x + 4, yTop + 12, "start", "lowest kept coverage " + Fixed(dLowestKeptCoverage, 3),
                          " fill=\"#1b9e77\"");
    }
    strSvg += "</svg>";
    return strSvg;
}

bool ProteinFilterSection(const std::string& strResultPath, CJson& section)
{
    std::ifstream ifsAll;
    std::ifstream ifsKept;
    if (!OpenIfPresent(ifsAll, ResultFile(strResultPath, "AllIdentProteins.txt")) ||
        !OpenIfPresent(ifsKept, ResultFile(strResultPath, "RemainIdentProteins.txt"))) {
        return false;
    }
    std::vector<CProteinRow> vAll;
    std::vector<CProteinRow> vKept;
    std::string strReason;
    if (!ReadProteinTable(ifsAll, vAll, strReason) || !ReadProteinTable(ifsKept, vKept, strReason)) {
        Warn("the protein filter view is left out: " + strReason);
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
    if (!json.is_object() && !json.is_array()) {
        return;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it->is_structured()) {
            FindSummaryFigures(*it, dWallSeconds, dPeakMegabytes);
            continue;
        }
        if (!json.is_object() || !it->is_number()) {
            continue;
        }
        std::string strKey = it.key();
        std::transform(strKey.begin(), strKey.end(), strKey.begin(), [](unsigned char c) { return std::tolower(c); });
        const double dValue = it->get<double>();
        const auto Has = [&strKey](const char* pPart) { return strKey.find(pPart) != std::string::npos; };
        if (std::isnan(dWallSeconds) && Has("wall")) {
            dWallSeconds = Has("ms") || Has("milli") ? dValue / 1000.0 : dValue;
        } else if (std::isnan(dPeakMegabytes) && (Has("peak") || Has("rss"))) {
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

CJson RunStatsSection(const std::string& strResultPath, const CRunLogCounts& counts)
{
    double dWallSeconds = NAN;
    double dPeakMegabytes = NAN;
    std::ifstream ifsSummary;
    if (OpenIfPresent(ifsSummary, ResultFile(strResultPath, "RunSummary.json"))) {
        const CJson summary = CJson::parse(ifsSummary, nullptr, false);
        if (summary.is_discarded()) {
            Warn("RunSummary.json is not valid JSON; run time and peak memory are left out");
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
    Add("run_time", dWallSeconds, StatsColumn("Run time", "Wall time of the run (s)", "{:,.1f}", "Oranges", 60));
    Add("peak_memory", dPeakMegabytes, StatsColumn("Peak memory", "Peak resident memory of the run (MB)", "{:,.0f}", "Reds", 70));
    section["pconfig"] = headers;
    section["data"] = {{SampleName(strResultPath), row}};
    return section;
}

// ---- The cleavage model --------------------------------------------------------------------------

const char* const kSitePositions[8] = {"P5", "P4", "P3", "P2", "P1'", "P2'", "P3'", "P4'"};

// "P at P1' (-2.31)": a weight by the residue and the position it stands for.
std::string WeightText(const CCleavageModel& model, size_t iIndex)
{
    return std::string(1, model.m_strLetterOrder[iIndex % 21]) + " at " + kSitePositions[iIndex / 21] + " (" +
           Fixed(model.m_vWeights[iIndex], 2) + ")";
}

// A weight's colour on a scale from red (dRange below zero) through white to blue (dRange above).
std::string WeightColour(double dWeight, double dRange)
{
    const double t = std::clamp(dWeight / dRange, -1.0, 1.0);
    // #b2182b for -1, #ffffff for 0, #2166ac for +1.
    const int aEnd[3] = {t < 0 ? 0xb2 : 0x21, t < 0 ? 0x18 : 0x66, t < 0 ? 0x2b : 0xac};
    char acColour[8];
    int aChannel[3];
    for (int i = 0; i < 3; ++i) {
        aChannel[i] = static_cast<int>(std::lround(255.0 + (aEnd[i] - 255.0) * std::fabs(t)));
    }
    std::snprintf(acColour, sizeof acColour, "#%02x%02x%02x", aChannel[0], aChannel[1], aChannel[2]);
    return acColour;
}

// The 8 x 21 weights as a table of coloured cells. MultiQC 1.14 cannot take a heat map's rows from
// a custom-content file (it reads the data of every file as a dictionary), so the heat map is drawn
// here, as HTML the report shows as it is.
std::string WeightsTable(const CCleavageModel& model, double dRange)
{
    std::string strHtml = "<div class=\"table-responsive\"><table class=\"table table-condensed\" "
                          "style=\"width:auto;font-size:11px;text-align:center\"><thead><tr><th>Position</th>";
    for (char c : model.m_strLetterOrder) {
        strHtml += "<th style=\"text-align:center\">" + std::string(1, c) + "</th>";
    }
    strHtml += "</tr></thead><tbody>";
    for (size_t iBlock = 0; iBlock < 8; ++iBlock) {
        strHtml += std::string("<tr><th>") + kSitePositions[iBlock] + "</th>";
        for (size_t iLetter = 0; iLetter < 21; ++iLetter) {
            const size_t iIndex = iBlock * 21 + iLetter;
            const double dWeight = model.m_vWeights[iIndex];
            // Dark cells take white text.
            const std::string strText = std::fabs(dWeight) > 0.6 * dRange ? ";color:#ffffff" : "";
            strHtml += "<td style=\"background-color:" + WeightColour(dWeight, dRange) + strText + "\" title=\"" +
                       std::string(1, model.m_strLetterOrder[iLetter]) + " at " + kSitePositions[iBlock] + ": " +
                       Fixed(dWeight, 3) + "\">" + Fixed(dWeight, 2) + "</td>";
        }
        strHtml += "</tr>";
    }
    strHtml += "</tbody></table></div>";
    return strHtml;
}

bool CleavageWeightsSection(const std::string& strResultPath, CJson& section)
{
    const std::string strPath = ResultFile(strResultPath, kCleavageModelFileName);
    std::error_code ec;
    if (!fs::exists(strPath, ec)) {
        return false;
    }
    CCleavageModel model;
    std::string strReason;
    if (!ReadCleavageModel(strPath, model, strReason)) {
        Warn("the cleavage weights view is left out: " + strReason);
        return false;
    }
    const auto itMin = std::min_element(model.m_vWeights.begin(), model.m_vWeights.end());
    const auto itMax = std::max_element(model.m_vWeights.begin(), model.m_vWeights.end());
    const double dRange = std::max({std::fabs(*itMin), std::fabs(*itMax), 1e-9});
    section = QcSection("orvan_cleavage_weights", kCleavageParent, "Cleavage model weights",
                        "The weight of each residue at each of the eight positions around a K or R (P1, the K or R "
                        "itself, is not encoded; P1' is the residue right after the site). Blue raises the "
                        "predicted chance of a cut, red lowers it. Strongest penalty: " +
                            WeightText(model, static_cast<size_t>(itMin - model.m_vWeights.begin())) +
                            "; strongest push: " +
                            WeightText(model, static_cast<size_t>(itMax - model.m_vWeights.begin())) +
                            "; bias " + Fixed(model.m_dBias, 2) + ". Z stands for a position outside the protein.",
                        "html");
    section.erase("pconfig");
    section["data"] = WeightsTable(model, dRange);
    return true;
}

CJson ChanceLine()
{
    return LineSeries({{0.0, 0.0}, {1.0, 1.0}});
}

CJson RocPconfig(const std::string& strId, const std::string& strTitle)
{
    return {{"id", strId},    {"title", strTitle}, {"xlab", "False positive rate"}, {"ylab", "True positive rate"},
            {"xmin", 0},      {"xmax", 1},         {"ymin", 0},                     {"ymax", 1},
            {"tt_decimals", 3}, {"colors", {{"Chance", "#999999"}}}};
}

// The shares of both classes over equal bins of [dLow, dHigh], as two line series by bin centre.
CJson DistributionData(const std::vector<CScoredLabel>& vExamples, double dLow, double dHigh,
                       const std::string& strPositives, const std::string& strNegatives)
{
    CJson data = CJson::object();
    for (const bool bPositive : {true, false}) {
        const std::vector<double> vShares = ClassShares(vExamples, bPositive, dLow, dHigh, kHistogramBins);
        const auto iCount = std::count_if(vExamples.begin(), vExamples.end(),
                                          [bPositive](const CScoredLabel& e) { return e.m_bPositive == bPositive; });
        std::vector<CCurvePoint> vPoints;
        const double dWidth = (dHigh > dLow ? dHigh - dLow : 1.0) / kHistogramBins;
        for (int i = 0; i < kHistogramBins; ++i) {
            vPoints.push_back({dLow + dWidth * (i + 0.5), 100.0 * vShares[static_cast<size_t>(i)]});
        }
        data[(bPositive ? strPositives : strNegatives) + " (n = " + std::to_string(iCount) + ")"] = LineSeries(vPoints);
    }
    return data;
}

CJson DistributionPconfig(const std::string& strId, const std::string& strTitle, const std::string& strXLabel)
{
    return {{"id", strId}, {"title", strTitle}, {"xlab", strXLabel}, {"ylab", "Share of the class (%)"},
            {"ymin", 0}, {"tt_decimals", 1}};
}

CJson StatsSection(const std::string& strId, const std::string& strResultPath, const char* pKey, double dValue,
                   CJson column)
{
    CJson section = QcSection(strId, kRunParent, "", "", "generalstats");
    section["pconfig"] = {{pKey, std::move(column)}};
    section["data"] = {{SampleName(strResultPath), {{pKey, JsonNumber(dValue)}}}};
    return section;
}

// ---- The detectability model ---------------------------------------------------------------------

struct CScorer {
    std::string m_strName;
    std::vector<CScoredLabel> m_vExamples;
};

std::string AucLabel(const std::string& strName, const char* pMeasure, double dValue)
{
    return strName + " (" + pMeasure + " " + Fixed(dValue, 3) + ")";
}

CJson DetectabilityMetricsSection(const CJson& metrics)
{
    CJson section = QcSection("orvan_detectability_metrics", kDetectabilityParent, "Trainer's cross-validated figures",
                              "The figures the detectability trainer measured by protein-grouped cross-validation, "
                              "beside the two baselines.",
                              "table");
    const auto Column = [](const char* pTitle, const char* pDescription) {
        return CJson{{"title", pTitle}, {"description", pDescription}, {"min", 0}, {"max", 1}, {"format", "{:,.3f}"}};
    };
    section["headers"] = {{"roc_auc", Column("ROC AUC", "Area under the ROC curve")},
                          {"pr_auc", Column("PR AUC", "Area under the precision-recall curve")},
                          {"top1_hit_rate", Column("Top-1 hit rate", "Share of proteins with an identified peptide "
                                                                     "whose best-scored peptide is identified")},
                          {"top3_precision", Column("Top-3 precision", "Share of identified peptides among the "
                                                                       "three best-scored of each protein")}};
    section["pconfig"] = {{"id", "orvan_detectability_metrics_table"}, {"title", "Trainer's figures"}};
    const std::pair<const char*, const char*> aRows[] = {
        {"model", "Detectability model"}, {"length", "Peptide length"}, {"cleavage_probability", "Cleavage probability"}};
    CJson data = CJson::object();
    for (const auto& [pKey, pName] : aRows) {
        if (!metrics.contains(pKey) || !metrics[pKey].is_object()) {
            continue;
        }
        CJson row = CJson::object();
        for (const char* pMeasure : {"roc_auc", "pr_auc", "top1_hit_rate", "top3_precision"}) {
            if (metrics[pKey].contains(pMeasure) && metrics[pKey][pMeasure].is_number()) {
                row[pMeasure] = metrics[pKey][pMeasure];
            }
        }
        data[pName] = row;
    }
    section["data"] = data;
    return section;
}


const CJson* FindNumber(const CJson& json, std::initializer_list<const char*> vKeys)
{
    const CJson* pValue = &json;
    for (const char* pKey : vKeys) {
        if (!pValue->is_object() || !pValue->contains(pKey)) {
            return nullptr;
        }
        pValue = &(*pValue)[pKey];
    }
    return pValue->is_number() ? pValue : nullptr;
}

CJson ReadDetectabilityMetrics(const std::string& strResultPath)
{
    std::ifstream ifs;
    if (!OpenIfPresent(ifs, ResultFile(strResultPath, "DetectabilityModelMetrics.json"))) {
        return CJson();
    }
    CJson metrics = CJson::parse(ifs, nullptr, false);
    if (metrics.is_discarded() || !metrics.is_object()) {
        Warn("DetectabilityModelMetrics.json is not a JSON object; the trainer's figures are left out");
        return CJson();
    }
    return metrics;
}

// The model first, then its baselines: the cleavage probability of the peptide (both ends cut, no
// inner site cut) from the test set, row for row, when the test set has as many rows; and the
// length, shorter peptides first.
std::vector<CScorer> DetectabilityScorers(const std::string& strResultPath, const std::vector<CDetectabilityScore>& vRows)
{
    std::vector<CScorer> vScorers;
    CScorer model{"Detectability model", {}};
    CScorer length{"Peptide length (shorter first)", {}};
    for (const CDetectabilityScore& row : vRows) {
        model.m_vExamples.push_back({row.m_dScore, row.m_bIdentified});
        length.m_vExamples.push_back({-static_cast<double>(row.m_strPeptide.size()), row.m_bIdentified});
    }
    vScorers.push_back(std::move(model));
    std::ifstream ifsTest;
    std::vector<double> vCleavage;
    std::string strReason;
    if (OpenIfPresent(ifsTest, ResultFile(strResultPath, "DetectTestForAllPeptides.txt"))) {
        if (!ReadTestSetCleavageProbabilities(ifsTest, vCleavage, strReason)) {
            Warn("the cleavage-probability baseline is left out: DetectTestForAllPeptides.txt, " + strReason);
        } else if (vCleavage.size() != vRows.size()) {
            Warn("the cleavage-probability baseline is left out: DetectTestForAllPeptides.txt has " +
                 std::to_string(vCleavage.size()) + " rows, DetectabilityScores.txt " + std::to_string(vRows.size()));
        } else {
            CScorer cleavage{"Cleavage probability", {}};
            for (size_t i = 0; i < vRows.size(); ++i) {
                cleavage.m_vExamples.push_back({vCleavage[i], vRows[i].m_bIdentified});
            }
            vScorers.push_back(std::move(cleavage));
        }
    }
    vScorers.push_back(std::move(length));
    return vScorers;
}

// The ROC and precision-recall curves, the score distributions and the top-k hit rates.
std::vector<CJson> DetectabilityCurveSections(const std::vector<CDetectabilityScore>& vRows,
                                              const std::vector<CScorer>& vScorers)
{
    std::vector<std::string> vProteins;
    size_t iPositives = 0;
    for (const CDetectabilityScore& row : vRows) {
        vProteins.push_back(row.m_strProtein);
        iPositives += row.m_bIdentified;
    }
    CJson rocData = CJson::object();
    CJson prData = CJson::object();
    CJson topData = CJson::object();
    for (const CScorer& scorer : vScorers) {
        const std::vector<CCurvePoint> vRoc = RocCurve(scorer.m_vExamples);
        if (!vRoc.empty()) {
            rocData[AucLabel(scorer.m_strName, "AUC", RocAuc(scorer.m_vExamples))] =
                LineSeries(ThinCurve(vRoc, kMaxCurvePoints));
        }
        const std::vector<CCurvePoint> vPr = PrecisionRecallCurve(scorer.m_vExamples);
        if (!vPr.empty()) {
            prData[AucLabel(scorer.m_strName, "AP", AveragePrecision(scorer.m_vExamples))] =
                LineSeries(ThinCurve(vPr, kMaxCurvePoints));
        }
        const std::vector<double> vRates = TopKHitRates(vProteins, scorer.m_vExamples, kMaxTopK);
        std::vector<CCurvePoint> vPoints;
        for (size_t k = 0; k < vRates.size(); ++k) {
            if (std::isfinite(vRates[k])) {
                vPoints.push_back({static_cast<double>(k + 1), 100.0 * vRates[k]});
            }
        }
        if (!vPoints.empty()) {
            topData[scorer.m_strName] = LineSeries(vPoints);
        }
    }
    const std::string strCounts = std::to_string(vRows.size()) + " digested peptides of the test set, " +
                                  std::to_string(iPositives) + " of them identified";
    std::vector<CJson> vSections;
    if (!rocData.empty()) {
        rocData["Chance"] = ChanceLine();
        CJson roc = QcSection("orvan_detectability_roc", kDetectabilityParent, "Detectability ROC curves",
                              "Out-of-fold ROC curves of the detectability model against two simple rankings: "
                              "the peptide's length and its predicted cleavage probability (" + strCounts + ").",
                              "linegraph");
        roc["pconfig"] = RocPconfig("orvan_detectability_roc_plot", "Detectability: out-of-fold ROC");
        roc["data"] = rocData;
        vSections.push_back(std::move(roc));
    }
    if (!prData.empty()) {
        const double dPrevalence = static_cast<double>(iPositives) / static_cast<double>(vRows.size());
        prData["Identified share"] = LineSeries({{0.0, dPrevalence}, {1.0, dPrevalence}});
        CJson pr = QcSection("orvan_detectability_pr", kDetectabilityParent, "Detectability precision-recall curves",
                             "Out-of-fold precision against recall of the detectability model and the two baselines; "
                             "AP is the average precision. The flat line is the share of identified peptides, what "
                             "a random ranking reaches (" + strCounts + ").",
                             "linegraph");
        pr["pconfig"] = {{"id", "orvan_detectability_pr_plot"}, {"title", "Detectability: out-of-fold precision-recall"},
                         {"xlab", "Recall"}, {"ylab", "Precision"}, {"xmin", 0}, {"xmax", 1}, {"ymin", 0},
                         {"ymax", 1}, {"tt_decimals", 3}, {"colors", {{"Identified share", "#999999"}}}};
        pr["data"] = prData;
        vSections.push_back(std::move(pr));
    }
    const auto [itLow, itHigh] = std::minmax_element(
        vRows.begin(), vRows.end(),
        [](const CDetectabilityScore& a, const CDetectabilityScore& b) { return a.m_dScore < b.m_dScore; });
    CJson scores = QcSection("orvan_detectability_scores", kDetectabilityParent, "Detectability scores by class",
                             "How the out-of-fold scores of identified and never-identified peptides are spread "
                             "(share of each class per bin; " + strCounts + ").",
                             "linegraph");
    scores["pconfig"] = DistributionPconfig("orvan_detectability_scores_plot", "Detectability score by class",
                                            "Out-of-fold detectability score");
    scores["data"] = DistributionData(vScorers[0].m_vExamples, itLow->m_dScore, itHigh->m_dScore,
                                      "Identified peptides", "Never-identified peptides");
    vSections.push_back(std::move(scores));
    if (!topData.empty()) {
        CJson top = QcSection("orvan_detectability_topk", kDetectabilityParent, "Top-k hit rate per protein",
                              "Of the proteins with at least one identified peptide, the share whose k best-ranked "
                              "peptides hold an identified one: how often a targeted assay built on the top k "
                              "candidates would have caught the protein. Equal scores keep the test set's order.",
                              "linegraph");
        top["pconfig"] = {{"id", "orvan_detectability_topk_plot"}, {"title", "Top-k hit rate per protein"},
                          {"xlab", "k (best-ranked peptides per protein)"}, {"ylab", "Proteins hit (%)"},
                          {"ymin", 0}, {"ymax", 100}, {"xDecimals", false}, {"tt_decimals", 1}};
        top["data"] = topData;
        vSections.push_back(std::move(top));
    }
    return vSections;
}

} // namespace

std::vector<std::string> WriteRunQcFiles(const std::string& strResultPath)
{
    std::vector<std::string> vWritten;
    std::ifstream ifsLog;
    if (!OpenIfPresent(ifsLog, ResultFile(strResultPath, "Log.txt"))) {
        return vWritten;
    }
    const CRunLogCounts counts = ParseRunLog(ifsLog);
    vWritten.push_back(WriteQcSection(strResultPath, RunFunnelSection(strResultPath, counts)));
    CJson filter;
    if (ProteinFilterSection(strResultPath, filter)) {
        vWritten.push_back(WriteQcSection(strResultPath, filter));
    }
    vWritten.push_back(WriteQcSection(strResultPath, RunStatsSection(strResultPath, counts)));
    return vWritten;
}

std::vector<std::string> WriteCleavageModelQcFiles(const std::string& strResultPath)
{
    std::vector<std::string> vWritten;
    CJson weights;
    if (CleavageWeightsSection(strResultPath, weights)) {
        vWritten.push_back(WriteQcSection(strResultPath, weights));
    }

    double dAuc = NAN;
    std::ifstream ifs;
    std::vector<CScoredLabel> vExamples;
    std::string strReason;
    if (OpenIfPresent(ifs, ResultFile(strResultPath, "CleavageModelCrossValidation.txt"))) {
        if (!ReadCrossValidation(ifs, vExamples, strReason)) {
            Warn("the cleavage cross-validation views are left out: CleavageModelCrossValidation.txt, " + strReason);
            vExamples.clear();
        }
    }
    const std::vector<CCurvePoint> vRoc = RocCurve(vExamples);
    if (!vRoc.empty()) {
        dAuc = RocAuc(vExamples);
        CJson roc = QcSection("orvan_cleavage_roc", kCleavageParent, "Cleavage model ROC curve",
                              "Cross-validated ROC curve of the cleavage model on its training sites: each site was "
                              "scored by the model of the fold that did not train on it. AUC " + Fixed(dAuc, 3) + ".",
                              "linegraph");
        roc["pconfig"] = RocPconfig("orvan_cleavage_roc_plot", "Cleavage model: cross-validated ROC");
        roc["data"] = {{AucLabel("Cleavage model", "AUC", dAuc), LineSeries(ThinCurve(vRoc, kMaxCurvePoints))},
                       {"Chance", ChanceLine()}};
        vWritten.push_back(WriteQcSection(strResultPath, roc));

        CJson scores = QcSection("orvan_cleavage_scores", kCleavageParent, "Predicted cleavage probabilities",
                                 "How the out-of-fold probability of a cut is spread over the clear cleavage sites and "
                                 "the clear missed sites of the training set (share of each class per bin of 0.05).",
                                 "linegraph");
        scores["pconfig"] =
            DistributionPconfig("orvan_cleavage_scores_plot", "Cleavage probability by class", "Predicted probability of a cut");
        scores["data"] = DistributionData(vExamples, 0.0, 1.0, "Cut sites", "Missed sites");
        vWritten.push_back(WriteQcSection(strResultPath, scores));
    }
    if (std::isnan(dAuc) && !weights.is_null()) {
        // No cross-validation file: the AUC the trainer stored in the model, when it did.
        CCleavageModel model;
        if (ReadCleavageModel(ResultFile(strResultPath, kCleavageModelFileName), model, strReason)) {
            dAuc = model.m_dCrossValidatedAUC;
        }
    }
    if (std::isfinite(dAuc)) {
        vWritten.push_back(WriteQcSection(
            strResultPath, StatsSection("orvan_cleavage_stats", strResultPath, "cleavage_auc", dAuc,
                                        StatsColumn("Cleavage AUC", "Cross-validated ROC AUC of the cleavage model",
                                                    "{:,.3f}", "RdYlGn", 40))));
    }
    return vWritten;
}

std::vector<std::string> WriteDetectabilityModelQcFiles(const std::string& strResultPath)
{
    std::vector<std::string> vWritten;
    const CJson metrics = ReadDetectabilityMetrics(strResultPath);
    if (!metrics.is_null()) {
        vWritten.push_back(WriteQcSection(strResultPath, DetectabilityMetricsSection(metrics)));
    }
    std::vector<CDetectabilityScore> vRows;
    std::ifstream ifsScores;
    std::string strReason;
    if (OpenIfPresent(ifsScores, ResultFile(strResultPath, "DetectabilityScores.txt")) &&
        !ReadDetectabilityScores(ifsScores, vRows, strReason)) {
        Warn("the detectability views are left out: DetectabilityScores.txt, " + strReason);
        vRows.clear();
    }
    double dAuc = NAN;
    if (!vRows.empty()) {
        const std::vector<CScorer> vScorers = DetectabilityScorers(strResultPath, vRows);
        dAuc = RocAuc(vScorers[0].m_vExamples);
        for (const CJson& section : DetectabilityCurveSections(vRows, vScorers)) {
            vWritten.push_back(WriteQcSection(strResultPath, section));
        }
    }
    const CJson* pTrainerAuc = metrics.is_object() ? FindNumber(metrics, {"model", "roc_auc"}) : nullptr;
    if (pTrainerAuc != nullptr) {
        // The trainer's own figure, when it gave one, is the one the report states.
        dAuc = pTrainerAuc->get<double>();
    }
    if (std::isfinite(dAuc)) {
        vWritten.push_back(WriteQcSection(
            strResultPath, StatsSection("orvan_detectability_stats", strResultPath, "detectability_auc", dAuc,
                                        StatsColumn("Detect. AUC", "Out-of-fold ROC AUC of the detectability model",
                                                    "{:,.3f}", "RdYlGn", 50))));
    }
    return vWritten;
}

std::vector<std::string> WriteAllQcFiles(const std::string& strResultPath)
{
    std::vector<std::string> vWritten = WriteRunQcFiles(strResultPath);
    for (const std::string& strPath : WriteCleavageModelQcFiles(strResultPath)) {
        vWritten.push_back(strPath);
    }
    for (const std::string& strPath : WriteDetectabilityModelQcFiles(strResultPath)) {
        vWritten.push_back(strPath);
    }
    if (!vWritten.empty()) {
        vWritten.push_back(WriteResultText(strResultPath, "multiqc_config.yaml", kMultiQcConfig));
    }
    return vWritten;
}

void WriteRunQcFilesAtEndOfRun(const std::string& strResultPath)
{
    g_ofsLog.flush();
    WriteRunQcFiles(strResultPath);
}
