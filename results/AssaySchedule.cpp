/*
 * Turns scheduled precursors into text tables and reads one of them, the tab-separated schedule,
 * back into rows. The writers build their whole output in a string and hand it to the stream in
 * one write, so the stream's own number formatting plays no part. Column order is set by hand in
 * each loop and has to match the header constant.
 */
#include "results/AssaySchedule.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "common/Error.h"
#include "common/Text.h"
#include "results/TableRows.h"

namespace {

// std::to_chars ignores the locale, so the decimal point stays a dot and cannot clash with the
// comma separators; 12.347 with two digits gives 12.35.
void AppendFixed(std::string& strOut, double d, int iDigits)
{
    char aBuffer[64];
    const auto result = std::to_chars(aBuffer, aBuffer + sizeof(aBuffer), d, std::chars_format::fixed, iDigits);
    strOut.append(aBuffer, result.ptr);
}

} // namespace

// ReadSchedule compares against these exact words, so a change here must be made there too.
const char* RetentionSourceName(ERetentionSource eSource)
{
    return eSource == ERetentionSource::Observed ? "observed" : "predicted";
}

void WriteSchedule(std::ostream& os, const std::vector<CScheduledPrecursor>& vRows)
{
    std::string strText;
    strText.append(kScheduleHeader).push_back('\n');
    for (const CScheduledPrecursor& row : vRows) {
        strText += row.m_strProtein;
        strText += '\t';
        strText += row.m_strPeptide;
        strText += '\t';
        strText += std::to_string(row.m_iCharge);
        strText += '\t';
        AppendFixed(strText, row.m_dMz, 4);
        strText += '\t';
        AppendFixed(strText, row.m_dMinutes, 2);
        strText += '\t';
        AppendFixed(strText, row.m_dWindow, 2);
        strText += '\t';
        // Start and end come from the unrounded values: minute 1 with a window of 4 gives 0.00 and
        // 3.00, while the window column still says 4.00.
        AppendFixed(strText, row.Start(), 2);
        strText += '\t';
        AppendFixed(strText, row.End(), 2);
        strText += '\t';
        strText += RetentionSourceName(row.m_eSource);
        strText += '\n';
    }
    os.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}

void WriteInclusionList(std::ostream& os, const std::vector<CScheduledPrecursor>& vRows)
{
    std::string strText;
    strText.append(kInclusionListHeader).push_back('\n');
    for (const CScheduledPrecursor& row : vRows) {
        AppendCsvField(strText, row.m_strPeptide);
        strText += ",,,";
        AppendFixed(strText, row.m_dMz, 4);
        strText += ',';
        strText += std::to_string(row.m_iCharge);
        strText += ',';
        AppendFixed(strText, row.Start(), 2);
        strText += ',';
        AppendFixed(strText, row.End(), 2);
        strText += '\n';
    }
    os.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}

void WriteQExactiveInclusionList(std::ostream& os, const std::vector<CScheduledPrecursor>& vRows)
{
    std::string strText;
    strText.append(kQExactiveInclusionListHeader).push_back('\n');
    for (const CScheduledPrecursor& row : vRows) {
        AppendFixed(strText, row.m_dMz, 4);
        // Ends the mass column and skips three empty ones, so the charge lands in the fifth.
        strText += ",,,,";
        strText += std::to_string(row.m_iCharge);
        strText += ",Positive,";
        AppendFixed(strText, row.Start(), 2);
        strText += ',';
        AppendFixed(strText, row.End(), 2);
        strText += ",,,,";
        AppendCsvField(strText, row.m_strPeptide);
        strText += '\n';
    }
    os.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}

// Element i of vOpen belongs to minute iFirstMinute + i: with 12 and {3, 5} the rows are for
// minutes 12 and 13. An empty vOpen leaves just the header.
void WriteConcurrency(std::ostream& os, int iFirstMinute, const std::vector<int>& vOpen, int iMaxConcurrent)
{
    std::string strText;
    strText.append(kConcurrencyHeader).push_back('\n');
    for (size_t i = 0; i < vOpen.size(); ++i) {
        strText += std::to_string(iFirstMinute + static_cast<int>(i));
        strText += '\t';
        strText += std::to_string(vOpen[i]);
        strText += '\t';
        strText += std::to_string(iMaxConcurrent);
        strText += '\n';
    }
    os.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}

// Fields 6 and 7, the start and end, are not read, since Start() and End() derive them again from
// the time and window, which come back rounded to the file's two decimals.
std::vector<CScheduledPrecursor> ReadSchedule(std::istream& is, const std::string& strPath)
{
    std::vector<CScheduledPrecursor> vRows;
    ReadTableRows(is, strPath, kScheduleHeader, 9, [&](std::vector<std::string>& vFields, long long iLine) {
        CScheduledPrecursor row;
        row.m_strProtein = vFields[0];
        row.m_strPeptide = vFields[1];
        row.m_iCharge = static_cast<int>(ParseTableNumber(vFields[2], strPath, iLine));
        row.m_dMz = ParseTableNumber(vFields[3], strPath, iLine);
        row.m_dMinutes = ParseTableNumber(vFields[4], strPath, iLine);
        row.m_dWindow = ParseTableNumber(vFields[5], strPath, iLine);
        // The match is exact, so another spelling or case is an error instead of leaving the row
        // at its default, Predicted.
        if (vFields[8] == "observed") {
            row.m_eSource = ERetentionSource::Observed;
        } else if (vFields[8] == "predicted") {
            row.m_eSource = ERetentionSource::Predicted;
        } else {
            ThrowRowError(strPath, iLine, "the source \"" + vFields[8] + "\" is neither observed nor predicted");
        }
        vRows.push_back(std::move(row));
    });
    return vRows;
}
