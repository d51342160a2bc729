/*
 * Numbers become text through two writers built on std::to_chars, which ignores the locale; the
 * other functions wrap them, except DoubleToString, which uses snprintf.
 */
#include "common/Number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

char* WriteDouble(char* p, double d)
{
    // to_chars may add a sign or payload to a NaN, so one spelling is fixed here.
    if (std::isnan(d)) {
        std::memcpy(p, "nan", 3);
        return p + 3;
    }
    return std::to_chars(p, p + kMaxNumberChars, d, std::chars_format::general, 6).ptr;
}

char* WriteInt(char* p, long long i)
{
    return std::to_chars(p, p + kMaxNumberChars, i).ptr;
}

void AppendDouble(std::string& strOut, double d)
{
    char acBuffer[kMaxNumberChars];
    strOut.append(acBuffer, WriteDouble(acBuffer, d));
}

void AppendInt(std::string& strOut, long long i)
{
    char acBuffer[kMaxNumberChars];
    strOut.append(acBuffer, WriteInt(acBuffer, i));
}

std::string FormatDouble(double d)
{
    std::string strText;
    AppendDouble(strText, d);
    return strText;
}

// For example 1234567 is written as "1.23457e+06" and read back as 1234570.
double RoundAsWritten(double d)
{
    if (!std::isfinite(d)) {
        return d;
    }
    char acBuffer[kMaxNumberChars];
    const char* pEnd = WriteDouble(acBuffer, d);
    double dRead = 0.0;
    std::from_chars(acBuffer, pEnd, dRead);
    return dRead;
}

std::string IntToString(int i)
{
    std::string strText;
    AppendInt(strText, i);
    return strText;
}

std::string DoubleToString(double d)
{
    if (std::isnan(d)) {
        return "nan";
    }
    // The largest double needs 309 digits, a sign, a point and six decimals: 317 characters.
    char acBuffer[400];
    std::snprintf(acBuffer, sizeof(acBuffer), "%f", d);
    return acBuffer;
}
