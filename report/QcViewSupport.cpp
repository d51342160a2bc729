/*
 * Supplies the pieces from which the QC report's views are put together: headings, access to
 * result files, number formatting and JSON fragments for graphs and general statistics. A view
 * resolves a path with ResultFile and opens it with OpenIfPresent, where false means that the view
 * is left out rather than that the run fails. The JSON helpers only build values in memory and
 * leave the writing to their callers. Data and settings are tied together by series labels and
 * column keys, so both sides must spell them alike.
 */
#include "report/QcViewSupport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "common/OutputSet.h"
#include "common/Path.h"
#include "common/Text.h"

namespace fs = std::filesystem;

namespace qc {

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

void Warn(const std::string& strWhat, CRunReporter& reporter)
{
    reporter.Diagnostic("Warning:\tQC report: " + strWhat + "\n");
}

std::string ResultFile(const std::string& strResultPath, const std::string& strName)
{
    // A file of the output set being written waits under its temporary name.
    return WaitingPath(JoinPath(strResultPath, "\\" + strName));
}

bool OpenIfPresent(std::ifstream& ifs, const std::string& strPath, CRunReporter& reporter)
{
    std::error_code ec;
    // With the error code overload a failing existence check does not throw; it gives false, so
    // such a path counts as absent and no warning is written.
    if (!fs::exists(strPath, ec)) {
        return false;
    }
    if (!OpenInputFile(ifs, strPath)) {
        Warn("cannot open " + strPath, reporter);
        return false;
    }
    return true;
}

// The run's name in the general statistics: the name of its result directory.
std::string SampleName(const std::string& strResultPath)
{
    std::error_code ec;
    fs::path path = fs::absolute(strResultPath, ec).lexically_normal();
    // A trailing separator leaves the file name empty: "out/run1/" normalises to a path ending in
    // "run1/", whose parent ends in "run1". For a root directory the name stays empty even then,
    // and the path is returned as it was passed.
    if (path.filename().empty()) {
        path = path.parent_path();
    }
    return path.filename().empty() ? strResultPath : path.filename().string();
}

std::string Fixed(double d, int iDecimals)
{
    char acBuffer[64];
    // Rounds to iDecimals places, so 0.8936 with 3 gives "0.894". Text longer than 63 characters
    // is cut, still with its terminator.
    std::snprintf(acBuffer, sizeof acBuffer, "%.*f", iDecimals, d);
    return acBuffer;
}

// A general statistics column; iPlacement orders the columns of the three parts among themselves.
CJson StatsColumn(const std::string& strTitle, const std::string& strDescription, const std::string& strFormat,
                  const std::string& strScale, int iPlacement)
{
    return CJson{{"title", strTitle}, {"description", strDescription}, {"namespace", kStatsNamespace}, {"format", strFormat},
                 {"scale", strScale}, {"placement", iPlacement}};
}

CJson ChanceLine()
{
    return LineSeries({{0.0, 0.0}, {1.0, 1.0}});
}

// The grey is bound to the series name "Chance", so a plot must add ChanceLine under exactly that
// name to get it.
CJson RocPconfig(const std::string& strId, const std::string& strTitle)
{
    return {{"id", strId},
            {"title", strTitle},
            {"xlab", "False positive rate"},
            {"ylab", "True positive rate"},
            {"xmin", 0},
            {"xmax", 1},
            {"ymin", 0},
            {"ymax", 1},
            {"tt_decimals", 3},
            {"colors", {{"Chance", "#999999"}}}};
}

// The shares of both classes over equal bins of [dLow, dHigh], as two line series by bin centre;
// colours gets the colour of each (the positive class green, the negative orange).
CJson DistributionData(const std::vector<CScoredLabel>& vExamples, double dLow, double dHigh,
                       const std::string& strPositives, const std::string& strNegatives, CJson& colours)
{
    CJson data = CJson::object();
    for (const bool bPositive : {true, false}) {
        const std::vector<double> vShares = ClassShares(vExamples, bPositive, dLow, dHigh, kHistogramBins);
        const auto iCount = std::count_if(vExamples.begin(), vExamples.end(),
                                          [bPositive](const CScoredLabel& e) { return e.m_bPositive == bPositive; });
        std::vector<CCurvePoint> vPoints;
        // For 0 to 1 and 20 bins the width is 0.05, and the centres run from 0.025 to 0.975. An
        // empty or reversed range is drawn as if it were 1 wide, which keeps the points apart.
        const double dWidth = (dHigh > dLow ? dHigh - dLow : 1.0) / kHistogramBins;
        for (int i = 0; i < kHistogramBins; ++i) {
            vPoints.push_back({dLow + dWidth * (i + 0.5), 100.0 * vShares[static_cast<size_t>(i)]});
        }
        const std::string strLabel = (bPositive ? strPositives : strNegatives) + " (n = " + std::to_string(iCount) + ")";
        // The same label, count included, keys both the series and its colour. Entries already in
        // colours under other labels stay, so a caller can gather several plots' colours in one
        // object.
        data[strLabel] = LineSeries(vPoints);
        colours[strLabel] = bPositive ? "#1b9e77" : "#d95f02";
    }
    return data;
}

CJson DistributionPconfig(const std::string& strId, const std::string& strTitle, const std::string& strXLabel)
{
    return {{"id", strId}, {"title", strTitle}, {"xlab", strXLabel}, {"ylab", "Share of the class (%)"},
            {"ymin", 0},   {"tt_decimals", 1}};
}

CJson StatsSection(const std::string& strId, const std::string& strResultPath, const char* pKey, double dValue, CJson column)
{
    CJson section = QcSection(strId, kRunParent, "", "", "generalstats");
    section["pconfig"] = {{pKey, std::move(column)}};
    // The nested braces become objects, sample name to column key to value, such as {"run1":
    // {"auc": 0.894}}. The inner key must equal the one in pconfig, which ties the value to its
    // column.
    section["data"] = {{SampleName(strResultPath), {{pKey, JsonNumber(dValue)}}}};
    return section;
}

std::string AucLabel(const std::string& strName, const char* pMeasure, double dValue)
{
    return strName + " (" + pMeasure + " " + Fixed(dValue, 3) + ")";
}

} // namespace qc
