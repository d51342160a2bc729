/*
 * Turns a digested peptide into the cleavage model's samples: it places the peptide in its
 * protein, cuts a nine-mer window around each of its sites and encodes the windows. The functions
 * are layered over TryGetPeptideNineMersAt, which does the cutting; the Try forms return false on
 * failure, while the Get forms throw. AppendSampleCodes fixes the sample order, and
 * CountCleavageSamples predicts the number of samples from the peptide records alone, so the two
 * must change together.
 */
#include "cleavage/PeptideNineMers.h"

#include "cleavage/CleavageSite.h"
#include "cleavage/PeptideLocation.h"
#include "common/Error.h"
#include "input/Records.h"

namespace {

[[noreturn]] void ThrowPeptideNotInProtein(const std::string& strPeptide, const std::string& strWhere)
{
    // The run's own texts say nothing here; the note on standard error tells the user why it ended.
    throw CError::StandardErrorOnly("Error:\tThe digested peptide " + strPeptide + " is not found in " + strWhere + ".\n",
                                    EExitStatus::InputError);
}

} // namespace

void GetPeptideNineMers(const std::string& strPeptide, const std::string& strProtein, CPeptideNineMers& nineMers)
{
    if (!TryGetPeptideNineMers(strPeptide, strProtein, nineMers)) {
        ThrowPeptideNotInProtein(strPeptide, "its protein sequence");
    }
}

bool TryGetPeptideNineMers(const std::string& strPeptide, const std::string& strProtein, CPeptideNineMers& nineMers)
{
    // find() would place an empty peptide at 0, so it is passed on as not found instead.
    return TryGetPeptideNineMersAt(strPeptide, strProtein,
                                   strPeptide.empty() ? std::string::npos : strProtein.find(strPeptide), nineMers);
}

// The sequence is not compared at iFound, so the caller must pass a place that holds the peptide.
// For RGK at 3 in MAKRGKLR the left window is centred on 2, the right one on 5 and the inner R on
// 3.
bool TryGetPeptideNineMersAt(const std::string& strPeptide, const std::string& strProtein, size_t iFound,
                             CPeptideNineMers& nineMers)
{
    // Tested before anything is written, so a failed call leaves nineMers as it was.
    if (iFound == std::string::npos) {
        return false;
    }
    const int a = static_cast<int>(iFound);
    const int n = static_cast<int>(strPeptide.size());
    // The caller reuses nineMers from peptide to peptide; emplace would otherwise keep the
    // previous peptide's windows.
    nineMers.m_mapInnerNineMers.clear();
    nineMers.m_iStartPos = a;
    nineMers.m_strLeftNineMer = GetNineMer(strProtein, a - 1);
    nineMers.m_strRightNineMer = GetNineMer(strProtein, a + n - 1);
    // The last residue is left out because the right window is already centred on it.
    for (int d = 0; d < n - 1; ++d) {
        if (strPeptide[d] == 'K' || strPeptide[d] == 'R') {
            nineMers.m_mapInnerNineMers.emplace(d, GetNineMer(strProtein, a + d));
        }
    }
    return true;
}

// Matches the walk only if m_iMCSiteNum equals the number of inner K/R and every peptide can be
// placed. RGK followed by L, with one missed site, gives 1 + 1 + 1 = 3.
std::size_t CountCleavageSamples(const std::vector<CPeptide>& vDigestedPeptides)
{
    std::size_t iCount = 0;
    for (const CPeptide& peptide : vDigestedPeptides) {
        iCount += 1 + (peptide.m_cNextResidue != ' ' ? 1 : 0);
        // A negative count would wrap to a huge value in the cast.
        if (peptide.m_iMCSiteNum > 0) {
            iCount += static_cast<std::size_t>(peptide.m_iMCSiteNum);
        }
    }
    return iCount;
}

bool HasProteinOfDigestedPeptide(const CPeptide& peptide, const std::vector<CProtein>& vProteins)
{
    // The sign is tested first, since a negative index cast to size_t would no longer look
    // negative.
    return peptide.m_iProteinIndex >= 0 && static_cast<size_t>(peptide.m_iProteinIndex) < vProteins.size();
}

const CProtein& ProteinOfDigestedPeptide(const CPeptide& peptide, const std::vector<CProtein>& vProteins)
{
    const int iIndex = peptide.m_iProteinIndex;
    if (!HasProteinOfDigestedPeptide(peptide, vProteins)) {
        ThrowPeptideNotInProtein(peptide.m_strSequence, "the protein list (protein index " + std::to_string(iIndex) + ")");
    }
    return vProteins[static_cast<size_t>(iIndex)];
}

void GetDigestedPeptideNineMers(const CPeptide& peptide, const std::vector<CProtein>& vProteins, CPeptideNineMers& nineMers)
{
    const std::string& strProtein = ProteinOfDigestedPeptide(peptide, vProteins).m_strSequence;
    // FirstOccurrenceOf prefers the recorded digest start, so a peptide that occurs twice gets the
    // windows of the place it was cut from.
    if (!TryGetPeptideNineMersAt(peptide.m_strSequence, strProtein, FirstOccurrenceOf(peptide, strProtein), nineMers)) {
        ThrowPeptideNotInProtein(peptide.m_strSequence, "its protein sequence");
    }
}

bool TryGetDigestedPeptideNineMers(const CPeptide& peptide, const std::vector<CProtein>& vProteins,
                                   CPeptideNineMers& nineMers)
{
    if (!HasProteinOfDigestedPeptide(peptide, vProteins)) {
        return false;
    }
    const std::string& strProtein = vProteins[static_cast<size_t>(peptide.m_iProteinIndex)].m_strSequence;
    return TryGetPeptideNineMersAt(peptide.m_strSequence, strProtein, FirstOccurrenceOf(peptide, strProtein), nineMers);
}

namespace {

// The walk itself; without a reporter the residues outside the letter table go untold.
bool AppendSampleCodes(const CPeptide& peptide, const std::vector<CProtein>& vProteins, CPeptideNineMers& nineMers,
                       std::vector<CNineMerCode>& vCodes, CRunReporter* pReporter)
{
    // Returns before the first append, so a failed peptide leaves no partial samples in vCodes.
    if (!TryGetDigestedPeptideNineMers(peptide, vProteins, nineMers)) {
        return false;
    }
    const auto fnAppend = [&](const std::string& strNineMer) {
        // The reference is filled before the next emplace_back, which may move the vector's
        // storage.
        CNineMerCode& code = vCodes.emplace_back();
        if (pReporter != nullptr) {
            EncodeNineMerCode(strNineMer, code, *pReporter);
        } else {
            EncodeNineMerCodeSilently(strNineMer, code);
        }
    };
    // Sample order: the left site, the right site unless the peptide ends its protein, the inner K/R.
    fnAppend(nineMers.m_strLeftNineMer);
    if (peptide.m_cNextResidue != ' ') {
        fnAppend(nineMers.m_strRightNineMer);
    }
    // The map iterates by ascending index, which gives the inner samples their order.
    for (const auto& [iIndex, strNineMer] : nineMers.m_mapInnerNineMers) {
        (void)iIndex;
        fnAppend(strNineMer);
    }
    return true;
}

} // namespace

bool AppendPeptideSampleCodes(const CPeptide& peptide, const std::vector<CProtein>& vProteins, CPeptideNineMers& nineMers,
                              std::vector<CNineMerCode>& vCodes, CRunReporter& reporter)
{
    return AppendSampleCodes(peptide, vProteins, nineMers, vCodes, &reporter);
}

bool AppendPeptideSampleCodes(const CPeptide& peptide, const std::vector<CProtein>& vProteins, CPeptideNineMers& nineMers,
                              std::vector<CNineMerCode>& vCodes)
{
    return AppendSampleCodes(peptide, vProteins, nineMers, vCodes, nullptr);
}
