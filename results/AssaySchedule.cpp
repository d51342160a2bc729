#include "results/AssaySchedule.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "common/Error.h"
#include "common/Text.h"

namespace {

void AppendFixed(std::string& strOut, double d, int iDigits)
{
    char aBuffer[64];
    const auto result = std::to_chars(aBuffer, aBuffer + sizeof(aBuffer), d, std::chars_format::fixed, iDigits);
    strOut.append(aBuffer, result.ptr);
}

// A CSV field, quoted when it holds a comma, a quote or a line end.
void AppendCsvText(std::string& strOut, const std::string& strField)
{
    if (strField.find_first_of(",\"\r\n") == std::string::npos) {
        strOut += strField;
        return;
    }
    strOut += '"';
    for (char c : strField) {
        if (c == '"') {
            strOut += '"';
        }
        strOut += c;
    }
    strOut += '"';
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
        AppendCsvText(strText, row.m_strPeptide);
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

std::vector<CScheduledPrecursor> ReadSchedule(std::istream& is, const std::string& strPath)
{
    std::string strLine;
    if (!ReadTextLine(is, strLine) || strLine != kScheduleHeader)
        ThrowRowError(strPath, 1, std::string("the header is not \"") + kScheduleHeader + "\"");
    std::vector<CScheduledPrecursor> vRows;
    std::vector<std::string> vFields;
    long long iLine = 1;
    while (ReadTextLine(is, strLine)) {
        ++iLine;
        if (strLine.empty())
            continue;
        SplitString(strLine, '\t', vFields);
        if (vFields.size() != 9)
            ThrowRowError(strPath, iLine, "it has " + std::to_string(vFields.size()) + " fields, not 9");
        CScheduledPrecursor row;
        row.m_strProtein = vFields[0];
        row.m_strPeptide = vFields[1];
        row.m_iCharge = static_cast<int>(ParseNumber(vFields[2], strPath, iLine));
        row.m_dMz = ParseNumber(vFields[3], strPath, iLine);
        row.m_dMinutes = ParseNumber(vFields[4], strPath, iLine);
        row.m_dWindow = ParseNumber(vFields[5], strPath, iLine);
        if (vFields[8] == "observed") {
            row.m_eSource = ERetentionSource::Observed;
        } else if (vFields[8] == "predicted") {
            row.m_eSource = ERetentionSource::Predicted;
        } else {
            ThrowRowError(strPath, iLine, "the source \"" + vFields[8] + "\" is neither observed nor predicted");
        }
        vRows.push_back(std::move(row));
    }
    return vRows;
}
