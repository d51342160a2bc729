#pragma once
// MultiQC custom-content files: one JSON file "<id>_mqc.json" per report section, in the layout
// MultiQC 1.14 reads (id, section_name, description, plot_type, pconfig, data). Sections of one
// subject share a parent, so the report shows them under one heading.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "common/RankingMeasures.h"

using CJson = nlohmann::ordered_json;

// The heading that groups sections in the report.
struct CQcParent {
    const char* m_pId;
    const char* m_pName;
    const char* m_pDescription;
};

// A section's frame: every key but the data. plot_type is one of MultiQC's (bargraph, linegraph,
// scatter, table, html, generalstats).
CJson QcSection(const std::string& strId, const CQcParent& parent, const std::string& strName,
                const std::string& strDescription, const std::string& strPlotType);

// A line graph series: x keys as text (MultiQC turns them back into numbers), y values. A point
// whose x equals the previous point's is moved right by a hair, so that a vertical step of a curve
// keeps both its ends (a JSON object cannot hold one key twice).
CJson LineSeries(const std::vector<CCurvePoint>& vPoints);

// A finite number as itself, anything else as null (JSON has no NaN).
CJson JsonNumber(double d);

// Writes the section into the result directory as "<id>_mqc.json" ("<id>_mqc.yaml", in JSON text,
// for a section whose data is HTML); a failed write is fatal as for every output file. Returns the path.
std::string WriteQcSection(const std::string& strResultPath, const CJson& section, CRunReporter& reporter);
// Writes a text file into the result directory, checked in the same way.
// For a reporter that keeps no run log (a tool), a file that cannot be written is a warning to the
// reporter's standard error: it is removed, and its path is kept for UnwrittenQcFiles.
std::string WriteResultText(const std::string& strResultPath, const std::string& strName, const std::string& strText,
                            CRunReporter& reporter);
// The views this process could not write, in order.
std::vector<std::string> UnwrittenQcFiles();
