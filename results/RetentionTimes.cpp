#include "results/RetentionTimes.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "common/Error.h"
#include "common/Text.h"

namespace {

void AppendShortest(std::string& strOut, double d)
{
    char aBuffer[64];
    auto result = std::to_chars(aBuffer, aBuffer + sizeof(aBuffer), d);
    strOut.append(aBuffer, result.ptr);
}

[[noreturn]] void ThrowRowError(const std::string& strPath, long long iLine, const std::string& strReason)
{
    throw CError::ToolInput(strPath + " line " + std::to_string(iLine) + ": " + strReason);
}

double ParseNumber(const std::string& strField, const std::string& strPath, long long iLine, const char* pColumn)
{
    double d = 0.0;
    auto result = std::from_chars(strField.data(), strField.data() + strField.size(), d);
    if (strField.empty() || result.ec != std::errc() || result.ptr != strField.data() + strField.size() || !std::isfinite(d))
        ThrowRowError(strPath, iLine, std::string("the ") + pColumn + " \"" + strField + "\" is not a number");
    return d;
}

} // namespace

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
        if (strText.size() > (1u << 20)) {
            os.write(strText.data(), static_cast<std::streamsize>(strText.size()));
            strText.clear();
        }
    }
    os.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}

std::vector<CRetentionObservation> ReadRetentionTimes(std::istream& is, const std::string& strPath)
{
    std::string strLine;
    if (!ReadTextLine(is, strLine) || strLine != kRetentionTimesHeader)
        ThrowRowError(strPath, 1, std::string("the header is not \"") + kRetentionTimesHeader + "\"");
    std::vector<CRetentionObservation> vRows;
    std::vector<std::string> vFields;
    long long iLine = 1;
    while (ReadTextLine(is, strLine)) {
        ++iLine;
        if (strLine.empty())
            continue;
        SplitString(strLine, '\t', vFields);
        if (vFields.size() != 6)
            ThrowRowError(strPath, iLine, "it has " + std::to_string(vFields.size()) + " fields, not 6");
        CRetentionObservation row;
        row.m_strSequence = std::move(vFields[0]);
        row.m_strModifiedSequence = std::move(vFields[1]);
        double dCharge = ParseNumber(vFields[2], strPath, iLine, "charge");
        if (dCharge < 0 || dCharge > 100 || dCharge != std::floor(dCharge))
            ThrowRowError(strPath, iLine, "the charge \"" + vFields[2] + "\" is not a whole number from 0 to 100");
        row.m_iCharge = static_cast<int>(dCharge);
        row.m_strRun = std::move(vFields[3]);
        row.m_dRetentionTime = ParseNumber(vFields[4], strPath, iLine, "retention time");
        if (!vFields[5].empty())
            row.m_dIRT = ParseNumber(vFields[5], strPath, iLine, "iRT");
        vRows.push_back(std::move(row));
    }
    return vRows;
}
