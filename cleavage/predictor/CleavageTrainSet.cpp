/*
 * Keeps cleavage sites as sparse rows, and reads, builds, pools and writes them. All sites share
 * one flat array of indexes, which the row starts cut into rows; they begin as {0} and gain one
 * end offset per site, so labels, ones, row starts and class counts must grow together. The reader
 * turns text lines into such rows, NineMerOnes gives the same indexes for a peptide, and
 * AppendTrainSetLine goes back to text. Pooling adds a source index per site, by which SourcePart
 * takes one source out again.
 */
#include "cleavage/predictor/CleavageTrainSet.h"

#include <charconv>

#include "cleavage/NineMerCode.h"
#include "cleavage/predictor/SitePredictor.h"
#include "common/Error.h"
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
    // The whole field must be consumed, so "1x" is refused. A parsed NaN equals neither 0 nor 1
    // and ends as -1 below, while "-0" compares equal to 0 and passes.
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

// A training set that cannot be used: what() names the file and, where one is at fault, the line.
[[noreturn]] void RefuseTrainSet(const std::string& strReason)
{
    throw CError::ToolInput(strReason);
}

} // namespace

CCleavageTrainSet ReadCleavageTrainSet(std::istream& is, const std::string& strPath)
{
    CCleavageTrainSet trainSet;
    std::string strLine;
    std::vector<std::string> vFields;
    size_t iLineNumber = 0;
    while (ReadTextLine(is, strLine)) {
        // Counted before the blank check, so that the number in a message matches the line in the
        // file.
        ++iLineNumber;
        if (strLine.empty()) {
            continue;
        }
        SplitString(strLine, '\t', vFields);
        const std::string strWhere = "line " + std::to_string(iLineNumber) + " of " + strPath;
        if (vFields.size() != kFieldNum) {
            RefuseTrainSet(strWhere + " has " + std::to_string(vFields.size()) + " fields, not " +
                           std::to_string(kFieldNum) + " (168 values and the label)");
        }
        for (size_t i = 0; i < kFieldNum - 1; ++i) {
            const int iValue = ZeroOrOne(vFields[i]);
            if (iValue < 0) {
                RefuseTrainSet(strWhere + ": value " + std::to_string(i + 1) + " is " + Quoted(vFields[i]) + ", not 0 or 1");
            }
            if (iValue == 1) {
                // i rises, so the indexes of a row are ascending; at 167 or less they fit an
                // unsigned char.
                trainSet.m_vOnes.push_back(static_cast<unsigned char>(i));
            }
        }
        const int iLabel = ZeroOrOne(vFields[kFieldNum - 1]);
        if (iLabel < 0) {
            RefuseTrainSet(strWhere + ": the label is " + Quoted(vFields[kFieldNum - 1]) + ", not 0 or 1");
        }
        trainSet.m_vLabels.push_back(static_cast<unsigned char>(iLabel));
        // Pushed after the site's ones, this is its end and the next site's start: sites with 8
        // and 7 ones give {0, 8, 15}.
        trainSet.m_vRowStart.push_back(trainSet.m_vOnes.size());
        ++(iLabel == 1 ? trainSet.m_iPositiveNum : trainSet.m_iNegativeNum);
    }
    // A read error ends the loop just as the end of the file does. Tested before the counts, it is
    // not mistaken for an empty or one-class file.
    if (is.bad()) {
        RefuseTrainSet("cannot read " + strPath);
    }
    if (trainSet.SiteNum() == 0) {
        RefuseTrainSet(strPath + " holds no training site");
    }
    if (trainSet.m_iPositiveNum == 0 || trainSet.m_iNegativeNum == 0) {
        RefuseTrainSet(
            strPath + " holds no site labelled " +
            (trainSet.m_iPositiveNum == 0 ? std::string("1 (cleavage site)") : std::string("0 (likely missed site)")) +
            "; a model needs sites of both classes");
    }
    return trainSet;
}

void CCleavageTrainSet::AddSite(unsigned char cLabel, const std::vector<unsigned char>& vOnes)
{
    m_vLabels.push_back(cLabel);
    m_vOnes.insert(m_vOnes.end(), vOnes.begin(), vOnes.end());
    m_vRowStart.push_back(m_vOnes.size());
    ++(cLabel == 1 ? m_iPositiveNum : m_iNegativeNum);
}

void AppendCleavageTrainSet(CCleavageTrainSet& pooled, const CCleavageTrainSet& part, const std::string& strName)
{
    // A set read from one file becomes the first source of the pool.
    if (pooled.m_vSourceNames.empty() && pooled.SiteNum() > 0) {
        // The sites already there get the unnamed source 0, because SourceOf looks up every site
        // once m_vSourceOf is not empty.
        pooled.m_vSourceNames.push_back("");
        pooled.m_vSourceOf.assign(pooled.SiteNum(), 0);
    }
    const size_t iSource = pooled.m_vSourceNames.size();
    pooled.m_vSourceNames.push_back(strName);
    // Taken before the insert: the part's row starts count from 0 and must shift by the ones
    // already pooled. With 10 pooled, ends 8 and 15 become 18 and 25. Sources of the part itself
    // are not carried over.
    const size_t iOffset = pooled.m_vOnes.size();
    pooled.m_vOnes.insert(pooled.m_vOnes.end(), part.m_vOnes.begin(), part.m_vOnes.end());
    for (size_t k = 0; k < part.SiteNum(); ++k) {
        pooled.m_vLabels.push_back(part.m_vLabels[k]);
        pooled.m_vRowStart.push_back(iOffset + part.m_vRowStart[k + 1]);
        pooled.m_vSourceOf.push_back(iSource);
    }
    pooled.m_iPositiveNum += part.m_iPositiveNum;
    pooled.m_iNegativeNum += part.m_iNegativeNum;
}

CCleavageTrainSet SourcePart(const CCleavageTrainSet& pooled, size_t iSource)
{
    CCleavageTrainSet part;
    for (size_t k = 0; k < pooled.SiteNum(); ++k) {
        if (pooled.SourceOf(k) != iSource) {
            continue;
        }
        const auto itFirst = pooled.m_vOnes.begin() + static_cast<std::ptrdiff_t>(pooled.m_vRowStart[k]);
        const auto itLast = pooled.m_vOnes.begin() + static_cast<std::ptrdiff_t>(pooled.m_vRowStart[k + 1]);
        part.AddSite(pooled.m_vLabels[k], std::vector<unsigned char>(itFirst, itLast));
    }
    return part;
}

std::vector<unsigned char> NineMerOnes(const std::string& strNineMer)
{
    std::vector<unsigned char> vOnes;
    for (int i = 0; i < kNineMerLength && i < static_cast<int>(strNineMer.size()); ++i) {
        if (i == 4) {
            continue;
        }
        const std::uint8_t iLetter = CleavageLetterIndex(strNineMer[static_cast<size_t>(i)]);
        if (iLetter != kNoLetter) {
            // The skipped centre leaves no gap: positions 5 to 8 use blocks 4 to 7. A K, letter
            // index 2, at position 5 gives 21 * 4 + 2 = 86.
            const int iBlock = i < 4 ? i : i - 1;
            vOnes.push_back(static_cast<unsigned char>(kNineMerLetterNum * iBlock + iLetter));
        }
    }
    return vOnes;
}

void AppendTrainSetLine(std::string& strOut, const std::vector<unsigned char>& vOnes, unsigned char cLabel)
{
    const size_t iStart = strOut.size();
    // The line starts as tabs; the even offsets then become digits and the odd ones stay
    // separators, so value 3 sits at offset 6. Each index in vOnes must be below kSiteFeatureNum,
    // as the writes are not checked.
    strOut.append(2 * kSiteFeatureNum, '\t');
    for (int i = 0; i < kSiteFeatureNum; ++i) {
        strOut[iStart + 2 * static_cast<size_t>(i)] = '0';
    }
    for (unsigned char c : vOnes) {
        strOut[iStart + 2 * static_cast<size_t>(c)] = '1';
    }
    strOut += cLabel == 1 ? '1' : '0';
    strOut += '\n';
}
