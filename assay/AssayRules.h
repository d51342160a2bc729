#pragma once
// The rules an assay designer applies to a tryptic peptide before trusting it for quantification:
// each names a chemistry or digestion problem that makes the peptide's signal depend on more than the
// protein's amount. Every rule is on by default and can be switched off by its name.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Error.h"

enum class EAssayRule : unsigned {
    Missed,        // an inner K or R: trypsin may cut there or not, which splits the signal
    Met,           // M oxidises during handling
    Cys,           // C needs alkylation; allowed when the sample is carbamidomethylated
    NTermQE,       // an N-terminal Q or E closes into pyro-glutamate
    Glyco,         // N-x-S/T (x not P): an N-glycosylation motif
    DP,            // D-P: the bond breaks in acid
    DG,            // D-G: isoaspartate forms
    NG,            // N-G: deamidates fast
    Ragged,        // K or R beside a cleavage site (KK, RR, KR...): trypsin cuts either bond
    SignalPeptide, // inside the first --skip-nterm residues of the protein
    Residue,       // a residue outside the 20 amino acids (no mass, no reliable features)
    KP,            // an end at a K-P or R-P bond, which trypsin hardly cuts
    Length,        // outside the panel's length range (an assay measures 8-25 residues well)
};
constexpr unsigned kAssayRuleNum = 13;

// The rule's bit in a mask of rules.
constexpr std::uint32_t RuleBit(EAssayRule eRule)
{
    return std::uint32_t{1} << static_cast<unsigned>(eRule);
}

class CAssayRuleInfo {
public:
    EAssayRule m_eRule;
    const char* m_pName;        // as --allow and the output files spell it
    const char* m_pDescription; // for --help and the README
};
const std::vector<CAssayRuleInfo>& AssayRules();

// How the rules are applied: the rules switched off, the sample's alkylation, the protein's first
// residues to avoid.
class CAssayRuleSettings {
public:
    std::uint32_t m_iAllowed = 0;
    bool m_bCarbamidomethyl = false;
    int m_iSkipNTerm = 0;
    // The panel's length range (the digestion keeps the model's, which may be wider).
    int m_iMinLength = 8;
    int m_iMaxLength = 25;
};

// The mask of the rules named in a comma-separated list ("met,nterm-q"). Throws CAssayError naming an
// unknown rule, with the known names.
std::uint32_t ParseAllowedRules(const std::string& strList);

// The rules that the peptide at 0-based iStart of strProtein breaks, before the allowed ones are taken
// out (the caller keeps both: the candidates file lists every rule a peptide breaks). The residue
// rule needs the 20 upper-case letters.
std::uint32_t BrokenRules(std::string_view strProtein, std::size_t iStart, std::size_t iLength, bool bCarbamidomethyl,
                          int iSkipNTerm);
// The same with the settings' alkylation, N-terminal residues and panel length range.
std::uint32_t BrokenRules(std::string_view strProtein, std::size_t iStart, std::size_t iLength,
                          const CAssayRuleSettings& rules);

// "8-25" as a range of whole numbers from 1 up, the first not above the second; throws CAssayError
// naming the option otherwise.
void ParseWholeRange(const std::string& strOption, const std::string& strValue, int& iMin, int& iMax);
// "400-1200" as a range of positive numbers; throws CAssayError naming the option otherwise.
void ParseNumberRange(const std::string& strOption, const std::string& strValue, double& dMin, double& dMax);

// The names of the rules in a mask, comma-separated in rule order; "-" for none.
std::string RuleNames(std::uint32_t iMask);

// Whether c is one of the 20 amino acids (upper case).
bool IsStandardResidue(char c);

// Upper-cases a protein sequence in place and returns its distinct residues outside the 20 amino
// acids, in order of first appearance.
std::string NormaliseProteinSequence(std::string& strSequence);

class CAssayError : public CError {
public:
    explicit CAssayError(const std::string& strReason) : CError(CError::ToolInput(strReason)) {}
};
