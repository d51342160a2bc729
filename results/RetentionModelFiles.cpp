#include "results/RetentionModelFiles.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "common/Error.h"
#include "common/Text.h"

namespace {

void AppendShortest(std::string& strOut, double d)
{
    char aBuffer[64];
    const auto result = std::to_chars(aBuffer, aBuffer + sizeof(aBuffer), d);
    strOut.append(aBuffer, result.ptr);
}

double Share(double dMinutes, double dGradient)
{
    return dGradient > 0.0 ? dMinutes / dGradient : 0.0;
}

nlohmann::ordered_json FiguresJson(const CRetentionFigures& figures, double dGradient)
{
    return {{"peptides", figures.m_iPeptideNum},
            {"mean_absolute_error_minutes", figures.m_dMeanAbsoluteError},
            {"mean_absolute_error_share", Share(figures.m_dMeanAbsoluteError, dGradient)},
            {"r_squared", figures.m_dRSquared},
            {"delta_t95_minutes", figures.m_dDeltaT95},
            {"delta_t95_share", Share(figures.m_dDeltaT95, dGradient)}};
}

std::string Fixed(double d, int iDigits)
{
    char aBuffer[64];
    std::snprintf(aBuffer, sizeof(aBuffer), "%.*f", iDigits, d);
    return aBuffer;
}

[[noreturn]] void ThrowRowError(const std::string& strPath, long long iLine, const std::string& strReason)
{
    throw CError::ToolInput(strPath + " line " + std::to_string(iLine) + ": " + strReason);
}

double ParseNumber(const std::string& strField, const std::string& strPath, long long iLine)
{
    double d = 0.0;
    const auto result = std::from_chars(strField.data(), strField.data() + strField.size(), d);
    if (strField.empty() || result.ec != std::errc() || result.ptr != strField.data() + strField.size())
        ThrowRowError(strPath, iLine, "\"" + strField + "\" is not a number");
    return d;
}

} // namespace

std::string RetentionMetricsJson(const CRetentionMetrics& metrics)
{
    nlohmann::ordered_json json;
    json["gradient_minutes"] = metrics.m_dGradientMinutes;
    json["folds"] = metrics.m_iFolds;
    json["protein_groups"] = metrics.m_iProteinGroupNum;
    json["observations"] = metrics.m_iObservationNum;
    json["reference_run"] = metrics.m_strReferenceRun;
    json["runs"] = metrics.m_vRuns;
    json["runs_left_out"] = metrics.m_vLeftOutRuns;
    json["model"] = FiguresJson(metrics.m_model, metrics.m_dGradientMinutes);
    json["baseline"] = FiguresJson(metrics.m_baseline, metrics.m_dGradientMinutes);
    json["seconds"] = metrics.m_dSeconds;
    return json.dump(2) + "\n";
}

std::string RetentionFiguresText(const CRetentionMetrics& metrics)
{
    const double dGradient = metrics.m_dGradientMinutes;
    const CRetentionFigures& m = metrics.m_model;
    const CRetentionFigures& b = metrics.m_baseline;
    std::string strText = "Held-out figures (" + std::to_string(metrics.m_iFolds) + " folds of " +
                          std::to_string(metrics.m_iProteinGroupNum) + " protein groups, " +
                          std::to_string(m.m_iPeptideNum) + " peptides, gradient " + Fixed(dGradient, 2) +
                          " min): model / hydrophobicity baseline\n";
    strText += "  mean absolute error  " + Fixed(m.m_dMeanAbsoluteError, 3) + " min (" +
               Fixed(100.0 * Share(m.m_dMeanAbsoluteError, dGradient), 2) + " %) / " + Fixed(b.m_dMeanAbsoluteError, 3) +
               " min (" + Fixed(100.0 * Share(b.m_dMeanAbsoluteError, dGradient), 2) + " %)\n";
    strText += "  R squared            " + Fixed(m.m_dRSquared, 4) + " / " + Fixed(b.m_dRSquared, 4) + "\n";
    strText += "  delta t95            " + Fixed(m.m_dDeltaT95, 3) + " min (" +
               Fixed(100.0 * Share(m.m_dDeltaT95, dGradient), 2) + " %) / " + Fixed(b.m_dDeltaT95, 3) + " min (" +
               Fixed(100.0 * Share(b.m_dDeltaT95, dGradient), 2) + " %)\n";
    return strText;
}

void WriteRetentionPredictions(std::ostream& os, const std::vector<CRetentionPrediction>& vRows)
{
    std::string strText;
    strText.append(kRetentionPredictionsHeader).push_back('\n');
    for (const CRetentionPrediction& row : vRows) {
        strText.append(row.m_strSequence).push_back('\t');
        strText.append(std::to_string(row.m_iGroup)).push_back('\t');
        strText.append(std::to_string(row.m_iFold)).push_back('\t');
        AppendShortest(strText, row.m_dObserved);
        strText.push_back('\t');
        AppendShortest(strText, row.m_dPredicted);
        strText.push_back('\t');
        AppendShortest(strText, row.m_dBaseline);
        strText.push_back('\n');
    }
    os.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}

std::vector<CRetentionPrediction> ReadRetentionPredictions(std::istream& is, const std::string& strPath)
{
    std::string strLine;
    if (!ReadTextLine(is, strLine) || strLine != kRetentionPredictionsHeader)
        ThrowRowError(strPath, 1, std::string("the header is not \"") + kRetentionPredictionsHeader + "\"");
    std::vector<CRetentionPrediction> vRows;
    std::vector<std::string> vFields;
    long long iLine = 1;
    while (ReadTextLine(is, strLine)) {
        ++iLine;
        if (strLine.empty())
            continue;
        SplitString(strLine, '\t', vFields);
        if (vFields.size() != 6)
            ThrowRowError(strPath, iLine, "it has " + std::to_string(vFields.size()) + " fields, not 6");
        CRetentionPrediction row;
        row.m_strSequence = vFields[0];
        row.m_iGroup = static_cast<int>(ParseNumber(vFields[1], strPath, iLine));
        row.m_iFold = static_cast<int>(ParseNumber(vFields[2], strPath, iLine));
        row.m_dObserved = ParseNumber(vFields[3], strPath, iLine);
        row.m_dPredicted = ParseNumber(vFields[4], strPath, iLine);
        row.m_dBaseline = ParseNumber(vFields[5], strPath, iLine);
        vRows.push_back(std::move(row));
    }
    return vRows;
}
