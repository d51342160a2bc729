#include "results/MultiQcFiles.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/OutputFile.h"
#include "common/OutputSet.h"
#include "common/Path.h"
#include "common/Report.h"
#include "results/ResultFiles.h"

namespace {

std::mutex g_unwrittenMutex;
std::vector<std::string> g_vUnwritten;

// The shortest text that reads back as exactly d, so that two distinct x values stay two keys.
std::string ExactText(double d)
{
    char acBuffer[64];
    const auto result = std::to_chars(acBuffer, acBuffer + sizeof acBuffer, d);
    return std::string(acBuffer, result.ptr);
}

} // namespace

CJson QcSection(const std::string& strId, const CQcParent& parent, const std::string& strName,
                const std::string& strDescription, const std::string& strPlotType)
{
    CJson section;
    section["id"] = strId;
    if (strPlotType != "generalstats") {
        section["parent_id"] = parent.m_pId;
        section["parent_name"] = parent.m_pName;
        section["parent_description"] = parent.m_pDescription;
        section["section_name"] = strName;
        section["description"] = strDescription;
    }
    section["plot_type"] = strPlotType;
    section["pconfig"] = CJson::object();
    return section;
}

CJson LineSeries(const std::vector<CCurvePoint>& vPoints)
{
    CJson series = CJson::object();
    double dLastX = -INFINITY;
    for (const CCurvePoint& point : vPoints) {
        double dX = point.m_dX;
        if (dX <= dLastX) {
            dX = std::nextafter(dLastX, INFINITY);
        }
        series[ExactText(dX)] = JsonNumber(point.m_dY);
        dLastX = dX;
    }
    return series;
}

CJson JsonNumber(double d)
{
    return std::isfinite(d) ? CJson(d) : CJson(nullptr);
}

std::string WriteQcSection(const std::string& strResultPath, const CJson& section, CRunReporter& reporter)
{
    // MultiQC reads the data of a JSON file as a dictionary; a section whose data is HTML text goes
    // into a YAML file instead (every JSON text is also YAML).
    const bool bText = section["data"].is_string();
    return WriteResultText(strResultPath,
                           section["id"].get<std::string>() + (bText ? kMultiQcYamlSuffix : kMultiQcJsonSuffix),
                           section.dump(1) + "\n", reporter);
}

std::string WriteResultText(const std::string& strResultPath, const std::string& strName, const std::string& strText,
                            CRunReporter& reporter)
{
    const std::string strPath = JoinPath(strResultPath, "\\" + strName);
    if (!reporter.KeepsRunLog()) {
        // A tool run after the program: there is no run log to report to, only the console. A
        // trainer's product is its model; a view that could not be written is only missing from the
        // report, and it is remembered so that a tool whose product is the views can say so.
        std::string strReason;
        if (!SaveResultFile(strPath, strText, strReason)) {
            reporter.Diagnostic("Warning:\t" + strReason + ": the QC report goes without this view.\n");
            // In an output set, the earlier view of this name goes with the set it belonged to.
            LeaveOutOfOutputSet(strPath);
            const std::lock_guard<std::mutex> lock(g_unwrittenMutex);
            g_vUnwritten.push_back(strPath);
        }
        return strPath;
    }
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CannotWriteError(strPath);
    }
    file.Write(strText);
    file.Close();
    return strPath;
}

std::vector<std::string> UnwrittenQcFiles()
{
    const std::lock_guard<std::mutex> lock(g_unwrittenMutex);
    return g_vUnwritten;
}
