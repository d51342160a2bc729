#include "cleavage/predictor/CleavageTrainSet.h"

#include <charconv>
#include <new>

#include "cleavage/predictor/SitePredictor.h"
#include "common/Report.h"
#include "common/Text.h"

namespace {

constexpr size_t kFieldNum = kSiteFeatureNum + 1;

// 0 or 1 as the run writes them ("0", "1"); other spellings of the same numbers ("1.0", "0e0") pass too.
// Returns -1 for anything else.
int ZeroOrOne(const std::string& strField)
{
    if (strField.size() == 1 && (strField[0] == '0' || strField[0] == '1')) {
        return strField[0] - '0';
    }
    double dValue = 0.0;
    const char* pEnd = strField.data() + strField.size();
    const auto result = std::from_chars(strField.data(), pEnd, dValue);
    if (strField.empty() || result.ec != std::errc() || result.ptr != pEnd) {
        return -1;
    }
    if (dValue == 0.0) {
        return 0;
    }
    return dValue == 1.0 ? 1 : -1;
}

std::string Quoted(const std::string& strField)
{
    constexpr size_t kShown = 40;
    return "\"" + (strField.size() > kShown ? strField.substr(0, kShown) + "..." : strField) + "\"";
}

} // namespace

bool ReadCleavageTrainSet(std::istream& is, const std::string& strPath, CCleavageTrainSet& trainSet,
                          std::string& strError)
try {
    trainSet = CCleavageTrainSet();
    std::string strLine;
    std::vector<std::string> vFields;
    size_t iLineNumber = 0;
    while (ReadTextLine(is, strLine)) {
        ++iLineNumber;
        if (strLine.empty()) {
            continue;
        }
        SplitString(strLine, '\t', vFields);
        const std::string strWhere = "line " + std::to_string(iLineNumber) + " of " + strPath;
        if (vFields.size() != kFieldNum) {
            strError = strWhere + " has " + std::to_string(vFields.size()) + " fields, not "
                + std::to_string(kFieldNum) + " (168 values and the label)";
            return false;
        }
        for (size_t i = 0; i < kFieldNum - 1; ++i) {
            const int iValue = ZeroOrOne(vFields[i]);
            if (iValue < 0) {
                strError = strWhere + ": value " + std::to_string(i + 1) + " is " + Quoted(vFields[i])
                    + ", not 0 or 1";
                return false;
            }
            if (iValue == 1) {
                trainSet.m_vOnes.push_back(static_cast<unsigned char>(i));
            }
        }
        const int iLabel = ZeroOrOne(vFields[kFieldNum - 1]);
        if (iLabel < 0) {
            strError = strWhere + ": the label is " + Quoted(vFields[kFieldNum - 1]) + ", not 0 or 1";
            return false;
        }
        trainSet.m_vLabels.push_back(static_cast<unsigned char>(iLabel));
        trainSet.m_vRowStart.push_back(trainSet.m_vOnes.size());
        ++(iLabel == 1 ? trainSet.m_iPositiveNum : trainSet.m_iNegativeNum);
    }
    if (is.bad()) {
        strError = "cannot read " + strPath;
        return false;
    }
    if (trainSet.SiteNum() == 0) {
        strError = strPath + " holds no training site";
        return false;
    }
    if (trainSet.m_iPositiveNum == 0 || trainSet.m_iNegativeNum == 0) {
        strError = strPath + " holds no site labelled "
            + (trainSet.m_iPositiveNum == 0 ? std::string("1 (cleavage site)") : std::string("0 (likely missed site)"))
            + "; a model needs sites of both classes";
        return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    FatalOutOfMemory();
}
