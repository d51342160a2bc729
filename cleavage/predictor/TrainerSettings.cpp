/*
 * Turns the trainer's option texts into typed settings and stops at the first problem, which it
 * returns as a message. The number options are parsed first, and the options that depend on each
 * other are checked only once those have read. Results go straight into the caller's settings, so
 * after a failure these hold whatever was read before it. Costs are appended, so the settings must
 * come in with an empty cost list.
 */
#include "cleavage/predictor/TrainerSettings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/Text.h"


CCleavageTrainerText::CCleavageTrainerText()
{
    // Defaults are turned into text so that an option left untyped takes the same parsing path as
    // a typed one.
    const CSiteThresholds defaults;
    for (int i = 0; i < kSiteThresholdNum; ++i) {
        m_aThresholds[i] = std::to_string(defaults.*SiteThresholdKeys()[i].m_pMember);
    }
}

namespace {

// A whole number from iLowest to iHighest, written plainly (no sign for positives, no fraction).
bool ReadWholeNumber(const std::string& strText, long long iLowest, long long iHighest, long long& iValue)
{
    const char* pEnd = strText.data() + strText.size();
    // from_chars skips no blanks and takes no plus sign, and it stops at the first character that
    // does not fit: "5x" reads 5 but leaves the end pointer short of pEnd, so it is refused.
    const auto result = std::from_chars(strText.data(), pEnd, iValue);
    return !strText.empty() && result.ec == std::errc() && result.ptr == pEnd && iValue >= iLowest && iValue <= iHighest;
}

bool ReadPositiveNumber(const std::string& strText, double& dValue)
{
    const char* pEnd = strText.data() + strText.size();
    const auto result = std::from_chars(strText.data(), pEnd, dValue);
    // from_chars also accepts "inf" and "nan", hence the finiteness test.
    return !strText.empty() && result.ec == std::errc() && result.ptr == pEnd && std::isfinite(dValue) && dValue > 0.0;
}

// The numbers of the cost, fold, seed and threshold options; "" when they read, else what is wrong.
std::string ReadNumbers(const CCleavageTrainerText& text, CCleavageTrainerSettings& options)
{
    for (const std::string& strOne : SplitString(text.m_strCost, ',')) {
        double dCost = 0.0;
        if (!ReadPositiveNumber(strOne, dCost)) {
            return "--cost " + text.m_strCost +
                   ": the cost C must be a positive number, such as 0.1, 1 or 10, or a list of them such as 0.1,1,10";
        }
        options.m_vCosts.push_back(dCost);
    }
    if (options.m_vCosts.empty()) {
        return "--cost needs a value";
    }
    long long iValue = 0;
    if (!ReadWholeNumber(text.m_strFolds, 2, 1000, iValue)) {
        return "--folds " + text.m_strFolds + ": the number of folds must be a whole number from 2 to 1000";
    }
    options.m_iFolds = static_cast<int>(iValue);
    if (!ReadWholeNumber(text.m_strSeed, 0, std::numeric_limits<std::uint32_t>::max(), iValue)) {
        return "--seed " + text.m_strSeed + ": the seed must be a whole number from 0 to 4294967295";
    }
    // The upper bound checked above makes this narrowing lossless.
    options.m_iSeed = static_cast<std::uint32_t>(iValue);
    for (int i = 0; i < kSiteThresholdNum; ++i) {
        if (!ReadWholeNumber(text.m_aThresholds[i], 0, std::numeric_limits<int>::max(), iValue)) {
            return std::string(SiteThresholdKeys()[i].m_pOption) + " " + text.m_aThresholds[i] +
                   ": a threshold must be a whole number of spectra, 0 or more";
        }
        options.m_thresholds.*SiteThresholdKeys()[i].m_pMember = static_cast<int>(iValue);
    }
    // The check names the parameter file's key; the trainer's option says it in its own spelling.
    const std::string strThresholdProblem = CheckSiteThresholds(options.m_thresholds);
    for (int i = 0; i < kSiteThresholdNum && !strThresholdProblem.empty(); ++i) {
        // The trailing space keeps a key from matching a longer key that begins with it.
        const std::string strKey = std::string(SiteThresholdKeys()[i].m_pName) + " ";
        if (strThresholdProblem.rfind(strKey, 0) == 0) {
            // Dropping one character less than strKey holds keeps the space: with a key "abc",
            // "abc must" becomes the option followed by " must".
            return SiteThresholdKeys()[i].m_pOption + strThresholdProblem.substr(strKey.size() - 1);
        }
    }
    return strThresholdProblem;
}

// The options that depend on each other; "" when they fit together, else what is wrong.
std::string CheckCombination(const CCleavageTrainerText& text, CCleavageTrainerSettings& options)
{
    std::string strFlag = text.m_strContaminantFlag;
    for (char& c : strFlag) {
        // tolower is undefined for negative values, which a plain char can hold; hence the
        // unsigned cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (strFlag != "true" && strFlag != "false") {
        return "--drop-contaminants " + text.m_strContaminantFlag + ": say true or false";
    }
    options.m_filter.m_bIfExistContaminantProtein = strFlag == "true";
    if (options.m_vTrainPaths.empty() && options.m_vTablePaths.empty()) {
        return "name a training file, or peptide tables with --from-peptides";
    }
    if (options.m_bSitesOnly && options.m_vTablePaths.empty()) {
        return "--sites-only writes the sites of peptide tables: name them with --from-peptides";
    }
    if (options.m_strExcludePath.empty()) {
        return "";
    }
    // The rule is compiled only when an exclusion file is named, so a malformed one goes
    // unreported otherwise. Compile comes first because the group count belongs to the compiled
    // expression.
    if (!options.m_rule.Compile(text.m_strIdentifierRule) || options.m_rule.CaptureGroupNum() < 1) {
        return "--rule " + text.m_strIdentifierRule + ": give a regular expression whose group 1 is the protein identifier";
    }
    // One table is enough to refuse the exclusion, even beside training files.
    if (!options.m_vTablePaths.empty()) {
        return "--exclude-proteins leaves out sites by their protein, which the sites of --from-peptides tables do "
               "not name";
    }
    return "";
}

} // namespace

std::string ReadTrainerSettings(const CCleavageTrainerText& text, CCleavageTrainerSettings& settings)
{
    const std::string strProblem = ReadNumbers(text, settings);
    return strProblem.empty() ? CheckCombination(text, settings) : strProblem;
}
