/*
 * Turns the figures of a retention model's training into JSON for programs and aligned text for
 * people, and carries held-out predictions to a tab-separated table and back. Both figure forms
 * take their gradient shares from one helper, so they agree on what a missing gradient gives. The
 * table's writer and reader share the header constant and rely on the same column order, so a
 * column changed in one has to change in the other and in the header. Nothing is kept between
 * calls.
 */
#include "results/RetentionModelFiles.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "common/Error.h"
#include "common/Text.h"
#include "results/TableRows.h"

namespace {

// A time span as a fraction of the gradient: 3 minutes of 60 give 0.05. A gradient that is zero,
// negative or NaN gives 0, so no division by zero reaches the JSON or the text.
double Share(double dMinutes, double dGradient)
{
    return dGradient > 0.0 ? dMinutes / dGradient : 0.0;
}

// Used for the model and the baseline alike, so that both blocks carry the same keys and can be
// compared one to one.
nlohmann::ordered_json FiguresJson(const CRetentionFigures& figures, double dGradient)
{
    return {{"peptides", figures.m_iPeptideNum},
            {"mean_absolute_error_minutes", figures.m_dMeanAbsoluteError},
            {"mean_absolute_error_share", Share(figures.m_dMeanAbsoluteError, dGradient)},
            {"r_squared", figures.m_dRSquared},
            {"delta_t95_minutes", figures.m_dDeltaT95},
            {"delta_t95_share", Share(figures.m_dDeltaT95, dGradient)}};
}

// Rounds for display: 0.12345 with 3 digits gives 0.123. Values that have to be read back exactly
// go through AppendShortest instead.
std::string Fixed(double d, int iDigits)
{
    char aBuffer[64];
    std::snprintf(aBuffer, sizeof(aBuffer), "%.*f", iDigits, d);
    return aBuffer;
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
    // JSON has no NaN or infinity, and dump writes such a figure as null. A run name that is not
    // valid UTF-8 makes it throw.
    return json.dump(2) + "\n";
}

std::string RetentionFiguresText(const CRetentionMetrics& metrics)
{
    const double dGradient = metrics.m_dGradientMinutes;
    const CRetentionFigures& m = metrics.m_model;
    const CRetentionFigures& b = metrics.m_baseline;
    // The peptide count in this line is the model's; the baseline's own count shows in the JSON
    // alone.
    std::string strText = "Held-out figures (" + std::to_string(metrics.m_iFolds) + " folds of " +
                          std::to_string(metrics.m_iProteinGroupNum) + " protein groups, " +
                          std::to_string(m.m_iPeptideNum) + " peptides, gradient " + Fixed(dGradient, 2) +
                          " min): model / hydrophobicity baseline\n";
    // Shares are fractions, so they are scaled to percent here: 1.5 minutes of a 60 minute
    // gradient is 0.025 and prints as 2.50 %.
    strText += "  mean absolute error  " + Fixed(m.m_dMeanAbsoluteError, 3) + " min (" +
               Fixed(100.0 * Share(m.m_dMeanAbsoluteError, dGradient), 2) + " %) / " + Fixed(b.m_dMeanAbsoluteError, 3) +
               " min (" + Fixed(100.0 * Share(b.m_dMeanAbsoluteError, dGradient), 2) + " %)\n";
    strText += "  R squared            " + Fixed(m.m_dRSquared, 4) + " / " + Fixed(b.m_dRSquared, 4) + "\n";
    strText += "  delta t95            " + Fixed(m.m_dDeltaT95, 3) + " min (" +
               Fixed(100.0 * Share(m.m_dDeltaT95, dGradient), 2) + " %) / " + Fixed(b.m_dDeltaT95, 3) + " min (" +
               Fixed(100.0 * Share(b.m_dDeltaT95, dGradient), 2) + " %)\n";
    return strText;
}

// Builds the whole table in memory and hands it over in one write. Whether that succeeded shows in
// the stream's state, which is left to the caller.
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
    std::vector<CRetentionPrediction> vRows;
    // The 6 has to match the columns of the header and the highest index used below; ReadTableRows
    // checks the width before it calls, so vFields[5] exists.
    ReadTableRows(is, strPath, kRetentionPredictionsHeader, 6, [&](std::vector<std::string>& vFields, long long iLine) {
        CRetentionPrediction row;
        row.m_strSequence = vFields[0];
        row.m_iGroup = static_cast<int>(ParseTableNumber(vFields[1], strPath, iLine));
        row.m_iFold = static_cast<int>(ParseTableNumber(vFields[2], strPath, iLine));
        // The times are read without the finite check, so a nan or inf that the writer put out
        // reads back instead of ending the read.
        row.m_dObserved = ParseTableNumber(vFields[3], strPath, iLine);
        row.m_dPredicted = ParseTableNumber(vFields[4], strPath, iLine);
        row.m_dBaseline = ParseTableNumber(vFields[5], strPath, iLine);
        vRows.push_back(std::move(row));
    });
    return vRows;
}
