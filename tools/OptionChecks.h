#pragma once
// Checks of the tools' numeric option values whose refusal names the option, the value and what is
// allowed in plain words ("--top: -1 is below 0; give 0 or more (0: all)"); the parser's own
// range checks would print the limits of the number type, three hundred digits long.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <iostream>
#include <string>

#include "common/ToolOptions.h"

namespace optionchecks {

// Parses a tool's options by the shared convention (common/ToolOptions.h). False when the tool ends
// here, with iStatus: --help or --version printed to out (status 0), an option error printed to
// standard error (status 2).
inline bool ParseToolOptions(CLI::App& app, int argc, char** argv, std::ostream& out, int& iStatus)
{
    return ParseToolCommandLine(app, argc, argv, out, iStatus);
}

inline std::string NumberText(double d)
{
    char acBuffer[32];
    const auto result = std::to_chars(acBuffer, acBuffer + sizeof acBuffer, d);
    return std::string(acBuffer, result.ptr);
}

// The whole text as a finite number.
inline bool ReadNumber(const std::string& strValue, double& dValue)
{
    const char* pEnd = strValue.data() + strValue.size();
    const auto result = std::from_chars(strValue.data(), pEnd, dValue);
    return !strValue.empty() && result.ec == std::errc() && result.ptr == pEnd && std::isfinite(dValue);
}

// A number from dLowest to dHighest (both included), a whole one when bWhole; strHint says what the
// value means.
inline CLI::Validator Between(double dLowest, double dHighest, const std::string& strHint, bool bWhole = false)
{
    const std::string strRange = NumberText(dLowest) + " to " + NumberText(dHighest);
    return CLI::Validator(
        [dLowest, dHighest, strHint, bWhole](std::string& strValue) -> std::string {
            double dValue = 0.0;
            if (!ReadNumber(strValue, dValue)) {
                return strValue + " is not a number; " + strHint;
            }
            if (bWhole && dValue != std::floor(dValue)) {
                return strValue + " is not a whole number; " + strHint;
            }
            if (dValue < dLowest) {
                return strValue + " is below " + NumberText(dLowest) + "; " + strHint;
            }
            if (dValue > dHighest) {
                return strValue + " is above " + NumberText(dHighest) + "; " + strHint;
            }
            return "";
        },
        strRange);
}

// A whole number of at least iLowest.
inline CLI::Validator WholeAtLeast(long long iLowest, const std::string& strHint)
{
    return Between(static_cast<double>(iLowest), HUGE_VAL, strHint, true)
        .description(">= " + NumberText(static_cast<double>(iLowest)));
}

// A whole number from iLowest to iHighest.
inline CLI::Validator WholeBetween(long long iLowest, long long iHighest, const std::string& strHint)
{
    return Between(static_cast<double>(iLowest), static_cast<double>(iHighest), strHint, true);
}

// A number above 0.
inline CLI::Validator Positive(const std::string& strHint)
{
    return CLI::Validator(
        [strHint](std::string& strValue) -> std::string {
            double dValue = 0.0;
            if (!ReadNumber(strValue, dValue) || dValue <= 0.0) {
                return strValue + " is not a number above 0; " + strHint;
            }
            return "";
        },
        "> 0");
}

} // namespace optionchecks
