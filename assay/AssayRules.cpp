/*
 * Tests a peptide where it lies in its protein against a fixed set of assay rules and gathers the
 * broken ones in a bit mask, one bit per rule. A single table ties each bit to its short name and
 * description; parsing an allow list, printing a mask and the error text read it, so names and
 * bits agree. The range parsers turn option text such as 8-25 into checked bounds and throw
 * CAssayError on bad input. The motif tests know capital letters only, so a sequence has to be put
 * in capitals before its peptides are tested.
 */
#include "assay/AssayRules.h"

namespace {

constexpr std::string_view kStandardResidues = "ACDEFGHIKLMNPQRSTVWY";

// Ignores what follows the K or R; the caller treats a following P as a rule of its own.
bool IsCleavageResidue(char c)
{
    return c == 'K' || c == 'R';
}

} // namespace

// Built once on first use and constant from then on, so the reference stays valid. The order here
// is the order in which RuleNames prints; a rule left out could be neither allowed by name nor
// printed.
const std::vector<CAssayRuleInfo>& AssayRules()
{
    static const std::vector<CAssayRuleInfo> vRules = {
        {EAssayRule::Missed, "missed", "an inner K or R (a missed cleavage)"},
        {EAssayRule::Met, "met", "M (oxidation)"},
        {EAssayRule::Cys, "cys", "C, unless --carbamidomethyl"},
        {EAssayRule::NTermQE, "nterm-q", "N-terminal Q or E (pyro-glutamate)"},
        {EAssayRule::Glyco, "nxst", "N-x-S/T with x not P (N-glycosylation)"},
        {EAssayRule::DP, "dp", "D-P (acid cleavage)"},
        {EAssayRule::DG, "dg", "D-G (isoaspartate)"},
        {EAssayRule::NG, "ng", "N-G (deamidation)"},
        {EAssayRule::Ragged, "ragged", "K or R next to a cleavage site (KK, RR, KR, RK)"},
        {EAssayRule::SignalPeptide, "nterm", "inside the first --skip-nterm residues of the protein"},
        {EAssayRule::Residue, "residue", "a residue outside the 20 amino acids"},
        {EAssayRule::KP, "kp", "an end at a K-P or R-P bond (trypsin hardly cuts before P)"},
        {EAssayRule::Length, "length", "outside the panel's length range (--length)"},
    };
    return vRules;
}

// Names must match exactly, in case and without spaces. Empty items are skipped, so an empty list
// gives 0 and a repeated name changes nothing.
std::uint32_t ParseAllowedRules(const std::string& strList)
{
    std::uint32_t iMask = 0;
    std::size_t iBegin = 0;
    // The bound includes size() so that an empty last item is still a valid substr: "met," reaches
    // iBegin 4, reads "" and stops at 5.
    while (iBegin <= strList.size()) {
        std::size_t iEnd = strList.find(',', iBegin);
        if (iEnd == std::string::npos) {
            iEnd = strList.size();
        }
        const std::string strName = strList.substr(iBegin, iEnd - iBegin);
        if (!strName.empty()) {
            bool bKnown = false;
            for (const CAssayRuleInfo& rule : AssayRules()) {
                if (strName == rule.m_pName) {
                    iMask |= RuleBit(rule.m_eRule);
                    bKnown = true;
                }
            }
            if (!bKnown) {
                std::string strKnown;
                for (const CAssayRuleInfo& rule : AssayRules()) {
                    strKnown += strKnown.empty() ? "" : ", ";
                    strKnown += rule.m_pName;
                }
                throw CAssayError("--allow " + strList + ": no rule is named " + strName + " (the rules: " + strKnown + ")");
            }
        }
        iBegin = iEnd + 1;
    }
    return iMask;
}

bool IsStandardResidue(char c)
{
    return kStandardResidues.find(c) != std::string_view::npos;
}

// iStart is 0-based and must not exceed the protein's length, or substr throws. Rules are only
// recorded here, never forgiven: the mask holds broken rules whether or not the user allows them.
std::uint32_t BrokenRules(std::string_view strProtein, std::size_t iStart, std::size_t iLength, bool bCarbamidomethyl,
                          int iSkipNTerm)
{
    const std::string_view s = strProtein.substr(iStart, iLength);
    // Past the protein's end this gives a space, which matches no motif letter, so the look-ahead
    // needs no bounds checks.
    const auto At = [&](std::size_t iPosition) { return iPosition < strProtein.size() ? strProtein[iPosition] : ' '; };
    std::uint32_t iMask = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // The next residues come from the protein: a motif may run past the peptide's end.
        const char cNext = At(iStart + i + 1);
        // The last residue is exempt, since a K or R there is the peptide's own cleavage end. An
        // inner K before P still counts.
        if (i + 1 < s.size() && IsCleavageResidue(c)) {
            iMask |= RuleBit(EAssayRule::Missed);
        }
        if (c == 'M') {
            iMask |= RuleBit(EAssayRule::Met);
        }
        if (c == 'C' && !bCarbamidomethyl) {
            iMask |= RuleBit(EAssayRule::Cys);
        }
        // The N and the residue after it must lie in the peptide, but the S or T may come from the
        // protein beyond it: peptide ANK followed by S breaks the rule.
        if (c == 'N' && i + 1 < s.size() && cNext != 'P' && (At(iStart + i + 2) == 'S' || At(iStart + i + 2) == 'T')) {
            iMask |= RuleBit(EAssayRule::Glyco);
        }
        // These bonds count only when both residues are inside the peptide; a final D followed by
        // G in the protein is not flagged.
        if (i + 1 < s.size()) {
            if (c == 'D' && cNext == 'P') {
                iMask |= RuleBit(EAssayRule::DP);
            }
            if (c == 'D' && cNext == 'G') {
                iMask |= RuleBit(EAssayRule::DG);
            }
            if (c == 'N' && cNext == 'G') {
                iMask |= RuleBit(EAssayRule::NG);
            }
        }
        if (!IsStandardResidue(c)) {
            iMask |= RuleBit(EAssayRule::Residue);
        }
    }
    if (!s.empty() && (s[0] == 'Q' || s[0] == 'E')) {
        iMask |= RuleBit(EAssayRule::NTermQE);
    }
    // The cut before the peptide is ragged when the residue before the K/R there, or the peptide's
    // own first residue, is another K or R; the cut after it likewise with its last-but-one residue
    // and the residue that follows it.
    const bool bRaggedStart = iStart > 0 && !s.empty() && IsCleavageResidue(strProtein[iStart - 1]) &&
                              (IsCleavageResidue(s[0]) || (iStart >= 2 && IsCleavageResidue(strProtein[iStart - 2])));
    const std::size_t iEnd = iStart + s.size();
    // A peptide that ends the protein has no cut after it, so its end is never ragged.
    const bool bRaggedEnd = s.size() >= 2 && iEnd < strProtein.size() && IsCleavageResidue(s.back()) &&
                            (IsCleavageResidue(s[s.size() - 2]) || IsCleavageResidue(strProtein[iEnd]));
    if (bRaggedStart || bRaggedEnd) {
        iMask |= RuleBit(EAssayRule::Ragged);
    }
    // The run's digestion cuts before P on purpose (it models what the engines searched); an assay
    // needs the cut trypsin makes reliably.
    const bool bKPStart = iStart > 0 && !s.empty() && IsCleavageResidue(strProtein[iStart - 1]) && s[0] == 'P';
    const bool bKPEnd = !s.empty() && iEnd < strProtein.size() && IsCleavageResidue(s.back()) && strProtein[iEnd] == 'P';
    if (bKPStart || bKPEnd) {
        iMask |= RuleBit(EAssayRule::KP);
    }
    // Only the start decides: with 25, starts 0 to 24 are flagged even if the peptide runs
    // further. Testing for above 0 first keeps a negative setting from becoming a huge unsigned
    // number.
    if (iSkipNTerm > 0 && iStart < static_cast<std::size_t>(iSkipNTerm)) {
        iMask |= RuleBit(EAssayRule::SignalPeptide);
    }
    return iMask;
}

std::uint32_t BrokenRules(std::string_view strProtein, std::size_t iStart, std::size_t iLength,
                          const CAssayRuleSettings& rules)
{
    std::uint32_t iMask = BrokenRules(strProtein, iStart, iLength, rules.m_bCarbamidomethyl, rules.m_iSkipNTerm);
    // Both bounds belong to the allowed range.
    if (static_cast<long long>(iLength) < rules.m_iMinLength || static_cast<long long>(iLength) > rules.m_iMaxLength) {
        iMask |= RuleBit(EAssayRule::Length);
    }
    return iMask;
}

namespace {

// The two sides of "A-B"; false when there is no single '-' between two non-empty parts.
bool SplitRange(const std::string& strValue, std::string& strLow, std::string& strHigh)
{
    // Searching from index 1 keeps the first part non-empty. A further dash stays in strHigh,
    // where ParsePositive refuses it: 8-9-10 gives "8" and "9-10".
    const std::size_t iDash = strValue.find('-', 1);
    if (iDash == std::string::npos || iDash + 1 >= strValue.size()) {
        return false;
    }
    strLow = strValue.substr(0, iDash);
    strHigh = strValue.substr(iDash + 1);
    return true;
}

// Accepts a number only if it uses up the whole text, so "25x" fails with 2 of 3 characters read.
// The comparisons also turn away NaN, and the upper limit keeps the value within an int. d may
// have changed even when the result is false.
bool ParsePositive(const std::string& strText, double& d)
{
    try {
        std::size_t iUsed = 0;
        d = std::stod(strText, &iUsed);
        return iUsed == strText.size() && d > 0.0 && d < 1e9;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void ParseWholeRange(const std::string& strOption, const std::string& strValue, int& iMin, int& iMax)
{
    std::string strLow;
    std::string strHigh;
    double dLow = 0.0;
    double dHigh = 0.0;
    // The casts run only once both numbers have parsed, hence fit an int. They find fractions: 8.5
    // becomes 8 and differs, while 8.0 passes. Equal ends such as 8-8 are accepted, and iMin and
    // iMax stay untouched on failure.
    if (!SplitRange(strValue, strLow, strHigh) || !ParsePositive(strLow, dLow) || !ParsePositive(strHigh, dHigh) ||
        dLow != static_cast<int>(dLow) || dHigh != static_cast<int>(dHigh) || dLow > dHigh) {
        throw CAssayError(strOption + " " + strValue + ": give two whole numbers from 1 up, the first not above the second (8-25)");
    }
    iMin = static_cast<int>(dLow);
    iMax = static_cast<int>(dHigh);
}

void ParseNumberRange(const std::string& strOption, const std::string& strValue, double& dMin, double& dMax)
{
    std::string strLow;
    std::string strHigh;
    // Unlike the whole-number range, equal ends are refused, and dMin and dMax may already be
    // overwritten when this throws.
    if (!SplitRange(strValue, strLow, strHigh) || !ParsePositive(strLow, dMin) || !ParsePositive(strHigh, dMax) ||
        dMin >= dMax) {
        throw CAssayError(strOption + " " + strValue + ": give two positive numbers, the first below the second (400-1200)");
    }
}

// An empty mask prints as "-", so the field is never blank; ParseAllowedRules does not accept that
// mark.
std::string RuleNames(std::uint32_t iMask)
{
    std::string strNames;
    for (const CAssayRuleInfo& rule : AssayRules()) {
        if (iMask & RuleBit(rule.m_eRule)) {
            strNames += strNames.empty() ? "" : ",";
            strNames += rule.m_pName;
        }
    }
    return strNames.empty() ? "-" : strNames;
}

// Changes the sequence in place, keeping its length so positions still hold, and returns each
// non-standard character once, in order of appearance: acXx* becomes ACXX* and returns "X*".
std::string NormaliseProteinSequence(std::string& strSequence)
{
    std::string strOutside;
    for (char& c : strSequence) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (!IsStandardResidue(c) && strOutside.find(c) == std::string::npos) {
            strOutside += c;
        }
    }
    return strOutside;
}
