/*
 * Finds a peptide in its protein's sequence and cuts out the stretch around it, passing the
 * position found to the function that clips the flanks at the sequence's ends.
 */
#include "detectability/PeptideContext.h"
#include "common/RunReporter.h"
#include "input/Protein.h"

#include <algorithm>

namespace {
// Residues of the protein kept on each side of a peptide in its context.
constexpr size_t kContextFlank = 15;
} // namespace

std::string GetPeptideContext(const CProtein& protein, const std::string& strPeptide, CRunReporter& reporter)
{
    const std::string& strSequence = protein.m_strSequence;
    // Without a brace, find gives npos and substr keeps the whole peptide.
    const std::string strCut = strPeptide.substr(0, strPeptide.find('{'));
    const size_t iStart = strSequence.find(strCut);
    if (iStart == std::string::npos) {
        reporter.Console("Cannot find peptide " + strCut + " in protein " + strSequence + "\n");
        reporter.Console("The protein sequence is " + strSequence + "\n");
        return "NULL";
    }
    return PeptideContextAt(strSequence, iStart, strCut.size());
}

std::string PeptideContextAt(const std::string& strSequence, size_t iStart, size_t iLength)
{
    // Compared before subtracting because size_t would wrap below zero: a start of 20 gives 5, a
    // start of 3 gives 0.
    const size_t iFrom = iStart >= kContextFlank ? iStart - kContextFlank : 0;
    const size_t iTo = std::min(strSequence.size(), iStart + iLength + kContextFlank);
    return strSequence.substr(iFrom, iTo - iFrom);
}
