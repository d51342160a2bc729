#include <algorithm>

#include "common/Report.h"
#include "input/Records.h"

namespace {
// Residues of the protein kept on each side of a peptide in its context.
constexpr size_t kContextFlank = 15;
} // namespace

std::string CProtein::GetPeptideContext(const std::string& strPeptide) const
{
    // Text from a "{" on is an annotation, not residues.
    const std::string strCut = strPeptide.substr(0, strPeptide.find('{'));
    const size_t iStart = m_strSequence.find(strCut);
    if (iStart == std::string::npos) {
        WriteConsole("Cannot find peptide " + strCut + " in protein " + m_strSequence + "\n");
        WriteConsole("The protein sequence is " + m_strSequence + "\n");
        return "NULL";
    }
    const size_t iFrom = iStart >= kContextFlank ? iStart - kContextFlank : 0;
    const size_t iTo = std::min(m_strSequence.size(), iStart + strCut.size() + kContextFlank);
    return m_strSequence.substr(iFrom, iTo - iFrom);
}
