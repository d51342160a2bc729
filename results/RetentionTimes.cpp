/*
 * Writes identifications with their elution times as a tab-separated table and reads them back
 * with strict checks. Both directions share the header and the column order. A missing iRT is NaN
 * in memory and an empty field in the file, and the first bad row ends the read with an error.
 */
#include "results/RetentionTimes.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "common/Error.h"
#include "results/TableRows.h"

void WriteRetentionTimes(std::ostream& os, const std::vector<CRetentionObservation>& vRows)
{
    std::string strText;
    strText.reserve(64 * (vRows.size() + 1));
    strText.append(kRetentionTimesHeader).push_back('\n');
    for (const CRetentionObservation& row : vRows) {
        strText.append(row.m_strSequence).push_back('\t');
        strText.append(row.m_strModifiedSequence).push_back('\t');
        strText.append(std::to_string(row.m_iCharge)).push_back('\t');
        strText.append(row.m_strRun).push_back('\t');
        AppendShortest(strText, row.m_dRetentionTime);
        strText.push_back('\t');
        if (!std::isnan(row.m_dIRT))
            AppendShortest(strText, row.m_dIRT);
        strText.push_back('\n');
        // Hands the text on once it passes 1 MiB (1u << 20 is 1048576 bytes). The test stands
        // after a finished row, and the write after the loop sends what is left.
        if (strText.size() > (1u << 20)) {
            os.write(strText.data(), static_cast<std::streamsize>(strText.size()));
            strText.clear();
        }
    }
    os.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}

std::vector<CRetentionObservation> ReadRetentionTimes(std::istream& is, const std::string& strPath)
{
    std::vector<CRetentionObservation> vRows;
    ReadTableRows(is, strPath, kRetentionTimesHeader, 6, [&](std::vector<std::string>& vFields, long long iLine) {
        CRetentionObservation row;
        // Text fields can be moved out because ReadTableRows does not look at them after this
        // call.
        row.m_strSequence = std::move(vFields[0]);
        row.m_strModifiedSequence = std::move(vFields[1]);
        const double dCharge = ParseTableNumber(vFields[2], strPath, iLine, "charge", true);
        // Checked before the cast to int: 2 passes, while 2.5, -1 and 101 are refused.
        if (dCharge < 0 || dCharge > 100 || dCharge != std::floor(dCharge)) {
            ThrowRowError(strPath, iLine, "the charge \"" + vFields[2] + "\" is not a whole number from 0 to 100");
        }
        row.m_iCharge = static_cast<int>(dCharge);
        row.m_strRun = std::move(vFields[3]);
        row.m_dRetentionTime = ParseTableNumber(vFields[4], strPath, iLine, "retention time", true);
        // An empty field keeps the NaN default; a written "nan" is refused by the finite check.
        if (!vFields[5].empty()) {
            row.m_dIRT = ParseTableNumber(vFields[5], strPath, iLine, "iRT", true);
        }
        vRows.push_back(std::move(row));
    });
    return vRows;
}
