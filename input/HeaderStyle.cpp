/*
 * Recognises the layout of FASTA header lines and picks the identifier rule that fits the
 * accessions a search engine wrote. ParseHeaderIdentifier splits a header into its first word and
 * its accession and names its style. ChooseIdentifierRule does this for each header of a stream,
 * indexes the entries by both forms, and takes the form that finds more of the wanted accessions.
 * Accessions written in another form are then mapped to the chosen rule's identifier, and Describe
 * puts the outcome into one line of text.
 */
#include "input/HeaderStyle.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "common/Text.h"

namespace {

// The cast is needed because std::isupper and std::isdigit are undefined for negative values,
// which bytes above 127 become where char is signed.
bool IsUpperOrDigit(char c)
{
    return std::isupper(static_cast<unsigned char>(c)) != 0 || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// std::all_of is true for an empty range, so empty text is refused explicitly; otherwise a
// separator at the very end would count as a suffix.
bool AllDigits(std::string_view str)
{
    return !str.empty() &&
           std::all_of(str.begin(), str.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// "P47095", "A0A024R161": the UniProt accession layout (6 or 10 letters and digits, starting with a
// letter and holding digits).
bool LooksLikeUniProtAccession(std::string_view str)
{
    // The length test comes first and also keeps front() from being called on empty text.
    if ((str.size() != 6 && str.size() != 10) || std::isalpha(static_cast<unsigned char>(str.front())) == 0) {
        return false;
    }
    return std::all_of(str.begin(), str.end(), IsUpperOrDigit) &&
           std::any_of(str.begin(), str.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The accession without a version (".3") or an isoform ("-2").
std::string_view WithoutSuffix(std::string_view str, char cSeparator)
{
    // Only the last separator counts, and only with nothing but digits after it: "NP_000005.3"
    // becomes "NP_000005" and "P47095-2" becomes "P47095", while "HLA-A" stays whole.
    const size_t iAt = str.rfind(cSeparator);
    return iAt != std::string_view::npos && AllDigits(str.substr(iAt + 1)) ? str.substr(0, iAt) : str;
}

// The tests run in order and the first that fits decides. Decoys are already sorted out by the
// caller, and an accession that fits no layout, an empty one included, ends as Other.
EHeaderStyle StyleOf(std::string_view strWord, std::string_view strAccession, bool bUniProtPrefix)
{
    if (bUniProtPrefix) {
        return WithoutSuffix(strAccession, '-').size() < strAccession.size() ? EHeaderStyle::UniProtIsoform
                                                                             : EHeaderStyle::UniProt;
    }
    // The word is longer than the accession only when a bar follows it, as in
    // "P02768ups|ALBU_HUMAN_UPS". A bare "P02768ups" fails here and ends as Other.
    if (strAccession.size() > 3 && strAccession.ends_with("ups") && strWord.size() > strAccession.size()) {
        return EHeaderStyle::Ups;
    }
    const std::string_view strBase = WithoutSuffix(strAccession, '.');
    // "ENSP00000354587.3" loses its version and is then judged by its last 11 characters,
    // "00000354587". The size test keeps the subtraction from wrapping below zero.
    if (strBase.starts_with("ENS") && strBase.size() > 11 && AllDigits(strBase.substr(strBase.size() - 11))) {
        return EHeaderStyle::Ensembl;
    }
    // The size test makes index 2 valid and leaves at least one character to be a digit after the
    // underscore.
    if (strBase.size() > 3 && strBase[2] == '_' && IsUpperOrDigit(strBase[0]) && IsUpperOrDigit(strBase[1]) &&
        AllDigits(strBase.substr(3))) {
        return EHeaderStyle::RefSeq;
    }
    if (LooksLikeUniProtAccession(WithoutSuffix(strAccession, '-'))) {
        return EHeaderStyle::Accession;
    }
    return EHeaderStyle::Other;
}

} // namespace

const char* HeaderStyleName(EHeaderStyle eStyle)
{
    // The enum value is the index, so the names must stand in the order of EHeaderStyle. The
    // assertion below checks their number, not their order.
    static const char* const kNames[] = {"UniProt sp|ACC|NAME",
                                                        "UniProt isoform sp|ACC-n|NAME",
                                                        "UPS ACCups|NAME",
                                                        "ENSEMBL",
                                                        "RefSeq",
                                                        "bare accession",
                                                        "decoy",
                                                        "other (first word)"};
    static_assert(std::size(kNames) == kHeaderStyleNum, "a name for every header style");
    return kNames[static_cast<size_t>(eStyle)];
}

// Does by hand what kFirstWordRule and kAccessionRule do as patterns, so a change to either rule
// has to be made here too, or the forms counted would differ from those the printed rule gives.
CHeaderIdentifier ParseHeaderIdentifier(std::string_view strHeader)
{
    if (strHeader.starts_with('>')) {
        strHeader.remove_prefix(1);
    }
    const auto IsBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const size_t iWordEnd = std::find_if(strHeader.begin(), strHeader.end(), IsBlank) - strHeader.begin();
    CHeaderIdentifier identifier;
    identifier.m_strWord = std::string(strHeader.substr(0, iWordEnd));
    // This view and those cut from it point into identifier.m_strWord, which must stay unchanged
    // while they are in use.
    const std::string_view strWord = identifier.m_strWord;
    const bool bUniProtPrefix = strWord.starts_with("sp|") || strWord.starts_with("tr|");
    const std::string_view strRest = bUniProtPrefix ? strWord.substr(3) : strWord;
    const std::string_view strAccession = strRest.substr(0, std::min(strRest.find('|'), strRest.size()));
    // "sp||NAME" has no accession: the rule's first branch needs one, so its second takes "sp".
    if (bUniProtPrefix && strAccession.empty()) {
        identifier.m_strAccession = strWord.substr(0, 2);
        identifier.m_eStyle = EHeaderStyle::Other;
        return identifier;
    }
    identifier.m_strAccession = std::string(strAccession);
    // The decoy prefix is tested before the layout, so "rev_sp|P47095|MTNB_YEAST" counts as a
    // decoy; its accession is "rev_sp", the text up to the first bar.
    identifier.m_eStyle = HeaderStartsWithAny(strWord, DefaultDecoyPrefixes())
                              ? EHeaderStyle::Decoy
                              : StyleOf(strWord, strAccession, bUniProtPrefix);
    return identifier;
}

std::string CIdentifierChoice::Describe() const
{
    std::string str = "header styles:";
    bool bFirst = true;
    for (size_t i = 0; i < kHeaderStyleNum; ++i) {
        if (m_aStyleCounts[i] == 0) {
            continue;
        }
        str += std::string(bFirst ? " " : ", ") + HeaderStyleName(static_cast<EHeaderStyle>(i)) + " " +
               std::to_string(m_aStyleCounts[i]);
        bFirst = false;
    }
    if (bFirst) {
        str += " none (no header line)";
    }
    str += "; identifiers by the rule " + m_strRule;
    if (m_iAccessionNum > 0) {
        str +=
            ": " + std::to_string(m_iMatchedNum) + " of " + std::to_string(m_iAccessionNum) + " accessions found an entry";
    }
    return str;
}

CIdentifierChoice ChooseIdentifierRule(std::istream& isFasta, const std::vector<std::string>& vAccessions)
{
    CIdentifierChoice choice;
    // The set drops repeats, so an accession listed twice counts once in the numbers below.
    const std::unordered_set<std::string> setWanted(vAccessions.begin(), vAccessions.end());
    // Every entry's two forms, each keyed by the other (the first entry of a form wins).
    std::unordered_map<std::string, std::string> mapWordToAccession;
    std::unordered_map<std::string, std::string> mapAccessionToWord;
    std::string strLine;
    while (ReadTextLine(isFasta, strLine)) {
        if (strLine.empty() || strLine.front() != '>') {
            continue;
        }
        CHeaderIdentifier identifier = ParseHeaderIdentifier(strLine);
        ++choice.m_aStyleCounts[static_cast<size_t>(identifier.m_eStyle)];
        // This call copies both strings and the next one moves them away, so the two must keep
        // this order.
        mapAccessionToWord.emplace(identifier.m_strAccession, identifier.m_strWord);
        mapWordToAccession.emplace(std::move(identifier.m_strWord), std::move(identifier.m_strAccession));
    }
    choice.m_iAccessionNum = setWanted.size();
    size_t iByWord = 0;
    size_t iByAccession = 0;
    // Keys are unique, so each count adds 0 or 1. For the entry ">sp|P47095|MTNB_YEAST" a wanted
    // "P47095" adds to iByAccession only; for a bare ">P47095" it adds to both.
    for (const std::string& strWanted : setWanted) {
        iByWord += mapWordToAccession.count(strWanted);
        iByAccession += mapAccessionToWord.count(strWanted);
    }
    // A tie keeps the first-word rule, and so does an empty list, where both numbers are 0.
    const bool bAccession = iByAccession > iByWord;
    choice.m_strRule = bAccession ? kAccessionRule : kFirstWordRule;
    // Each wanted identifier in the rule's form of its entry: found in that form, found in the other
    // form, or found by its own accession ("sp|P11484|HSP75_YEAST" of an older release, whose entry
    // name changed since, is the entry of accession P11484).
    const auto& mapSame = bAccession ? mapAccessionToWord : mapWordToAccession;
    const auto& mapOther = bAccession ? mapWordToAccession : mapAccessionToWord;
    for (const std::string& strWanted : setWanted) {
        if (mapSame.count(strWanted) > 0) {
            ++choice.m_iMatchedNum;
            continue;
        }
        if (const auto it = mapOther.find(strWanted); it != mapOther.end()) {
            choice.m_mapRenamed.emplace(strWanted, it->second);
            ++choice.m_iMatchedNum;
            continue;
        }
        const std::string strOwnAccession = ParseHeaderIdentifier(strWanted).m_strAccession;
        // An own accession equal to strWanted was already looked up in both maps, so it is not
        // tried again. The renamed form follows the rule: "P11484" under the accession rule, the
        // entry's whole first word otherwise. An identifier that fails here too is left out of
        // both m_iMatchedNum and m_mapRenamed.
        if (const auto it = mapAccessionToWord.find(strOwnAccession);
            strOwnAccession != strWanted && it != mapAccessionToWord.end()) {
            choice.m_mapRenamed.emplace(strWanted, bAccession ? strOwnAccession : it->second);
            ++choice.m_iMatchedNum;
        }
    }
    return choice;
}

std::vector<std::string> ReadIdentifierList(const std::string& strPath)
{
    std::vector<std::string> vIdentifiers;
    std::ifstream ifs;
    if (strPath.empty() || !OpenInputFile(ifs, strPath)) {
        return vIdentifiers;
    }
    std::string strLine;
    while (ReadTextLine(ifs, strLine)) {
        const size_t iFirst = strLine.find_first_not_of(" \t\r");
        if (iFirst != std::string::npos) {
            // The length runs from the first to the last character that is not blank: two blanks,
            // "P47095" and one blank give 7 - 2 + 1 = 6.
            vIdentifiers.push_back(strLine.substr(iFirst, strLine.find_last_not_of(" \t\r") - iFirst + 1));
        }
    }
    return vIdentifiers;
}

const std::vector<std::string>& DefaultDecoyPrefixes()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid for callers.
    static const std::vector<std::string> s_vPrefixes = {"DECOY_", "rev_", "REV__", "XXX_"};
    return s_vPrefixes;
}

const std::vector<std::string>& DefaultContaminantPrefixes()
{
    static const std::vector<std::string> s_vPrefixes = {"CON__", "CONTAMINANT_", "sp|CONTAMINANT_", "contam_"};
    return s_vPrefixes;
}

bool HeaderStartsWithAny(std::string_view strHeader, const std::vector<std::string>& vPrefixes)
{
    if (strHeader.starts_with('>')) {
        strHeader.remove_prefix(1);
    }
    // The comparison is case-sensitive, so "decoy_" does not match "DECOY_". An empty list matches
    // nothing, while an empty prefix would match every header.
    return std::any_of(vPrefixes.begin(), vPrefixes.end(),
                       [&](const std::string& strPrefix) { return strHeader.starts_with(strPrefix); });
}
