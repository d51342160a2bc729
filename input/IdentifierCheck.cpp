#include "input/IdentifierCheck.h"

#include "common/Text.h"

namespace {

// Identifiers looked for in the header lines: a few are enough to find a header that holds one.
constexpr size_t kIdentifiersSought = 20;
// A header line is shown up to this length.
constexpr size_t kShownHeaderLength = 200;

struct CHeaderHit {
    std::string m_strHeader; // with ">" and without its line end
    size_t m_iLine = 0;      // 1-based line number
    std::string m_strIdentifier;
};

std::string Shown(const std::string& strHeader)
{
    return strHeader.size() <= kShownHeaderLength ? strHeader : strHeader.substr(0, kShownHeaderLength) + "...";
}

// The first word of a header line, without its ">".
std::string FirstWord(const std::string& strHeader)
{
    const size_t iEnd = strHeader.find_first_of(" \t", 1);
    return strHeader.substr(1, iEnd == std::string::npos ? std::string::npos : iEnd - 1);
}

// The first header line of the database; the first that holds one of the sought identifiers; and,
// when none does, the first whose first word is a part of one (headers shortened after the search).
void FindHeaders(std::istream& is, const std::vector<std::string>& vSought, CHeaderHit& first, CHeaderHit& holding,
                 CHeaderHit& partOf)
{
    std::string strLine;
    size_t iLine = 0;
    while (ReadTextLine(is, strLine)) {
        ++iLine;
        if (strLine.empty() || strLine[0] != '>') {
            continue;
        }
        if (first.m_iLine == 0) {
            first.m_strHeader = strLine;
            first.m_iLine = iLine;
        }
        const std::string strWord = FirstWord(strLine);
        for (const std::string& strIdentifier : vSought) {
            if (strLine.find(strIdentifier) != std::string::npos) {
                holding.m_strHeader = strLine;
                holding.m_iLine = iLine;
                holding.m_strIdentifier = strIdentifier;
                return;
            }
            if (partOf.m_iLine == 0 && !strWord.empty() && strIdentifier.find(strWord) != std::string::npos) {
                partOf.m_strHeader = strLine;
                partOf.m_iLine = iLine;
                partOf.m_strIdentifier = strIdentifier;
            }
        }
    }
}

} // namespace

std::string IdentifierRuleAdvice(std::istream& isFasta, const std::string& strFastaPath, const CIdentifierRule& rule,
                                 const CIdentifierCount& count, const std::vector<std::string>& vWithoutSequence,
                                 const std::string& strParameterFilePath)
{
    if (!count.MostMissing() || vWithoutSequence.empty()) {
        return "";
    }
    std::vector<std::string> vSought;
    for (const std::string& strIdentifier : vWithoutSequence) {
        if (!strIdentifier.empty()) {
            vSought.push_back(strIdentifier);
        }
        if (vSought.size() == kIdentifiersSought) {
            break;
        }
    }
    CHeaderHit first;
    CHeaderHit holding;
    CHeaderHit partOf;
    FindHeaders(isFasta, vSought, first, holding, partOf);
    if (first.m_iLine == 0) {
        return "";
    }
    std::string strText = "Warning:\tOnly " + std::to_string(count.m_iFoundNum) + " of " +
                          std::to_string(count.m_iGroupNum) + " identified protein groups found a sequence in " +
                          strFastaPath + " by IdentifierParsingRule \"" + rule.Pattern() + "\".\n";
    if (holding.m_iLine == 0 && partOf.m_iLine != 0) {
        // The header holds less than the table's identifier: no rule can cut out what is not there.
        return strText + "\tThe peptide table's identifier \"" + partOf.m_strIdentifier + "\" is longer than line " +
               std::to_string(partOf.m_iLine) + " of " + strFastaPath + ",\n\t  " + Shown(partOf.m_strHeader) +
               "\n\tso no rule can give it: the headers differ from those the search read. Set "
               "ProteinSequenceFilePath in " +
               strParameterFilePath + " to the database the search used.\n";
    }
    if (holding.m_iLine == 0) {
        // No header names the identifier at all: the database is not the one of the search.
        const std::string& strIdentifier = vSought.empty() ? vWithoutSequence.front() : vSought.front();
        return strText + "\tNo header line of " + strFastaPath + " holds the identifier \"" + strIdentifier +
               "\" of the peptide table; line " + std::to_string(first.m_iLine) + " is\n\t  " + Shown(first.m_strHeader) +
               "\n\tCheck that ProteinSequenceFilePath in " + strParameterFilePath +
               " names the database the search used.\n";
    }
    std::string strFound;
    rule.Search(holding.m_strHeader + "\n", strFound);
    strText += "\tThe peptide table's identifier \"" + holding.m_strIdentifier + "\" stands in line " +
               std::to_string(holding.m_iLine) + " of " + strFastaPath + ",\n\t  " + Shown(holding.m_strHeader) +
               "\n\tbut the rule cuts " + (strFound.empty() ? std::string("nothing") : "\"" + strFound + "\"") +
               " out of it.";
    const std::string strSuggested = SuggestIdentifierRule(holding.m_strHeader + "\n", holding.m_strIdentifier);
    if (!strSuggested.empty()) {
        strText += " IdentifierParsingRule=\"" + strSuggested + "\" would give \"" + holding.m_strIdentifier +
                   "\": set it in " + strParameterFilePath + ".";
    } else {
        strText += " Change IdentifierParsingRule in " + strParameterFilePath + " so that its group 1 gives it.";
    }
    return strText + "\n\tThe run goes on with the proteins found.\n";
}
