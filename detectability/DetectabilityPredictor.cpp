#include "detectability/DetectabilityPredictor.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <unordered_map>

#include "common/Error.h"
#include "common/Number.h"
#include "common/RunReporter.h"
#include "common/TextSink.h"
#include "detectability/ProteinNameIndex.h"
#include "input/Peptide.h"
#include "settings/RunSettings.h"

namespace {

// Selenocysteine (U) and unknown residues (X) have no place in the detectability training set.
bool HasUnusualResidue(const std::string& strSequence)
{
    return strSequence.find_first_of("UX") != std::string::npos;
}

// A digested peptide can be drawn as a low detectability peptide once: never identified, not yet
// drawn, and free of U and X.
bool IsEligibleLowPeptide(const CPeptide& peptide)
{
    // The count of eligible peptides and the draw itself both rely on this one test; if they
    // differed, the draw could wait forever for a peptide it never accepts.
    return !peptide.m_bIdentified && !peptide.m_bSelectedAsLow && !HasUnusualResidue(peptide.m_strSequence);
}

// The draw log hands every line over as soon as it is drawn, and has it kept, so an interrupted draw
// still shows how far it got.
class CDrawLog {
public:
    explicit CDrawLog(CTextSink* pSink) : m_pSink(pSink) {}

    void WriteDraw(uint32_t uPosition, bool bSelected, bool bIdentified, size_t iLowCount)
    {
        if (m_pSink == nullptr) {
            return;
        }
        char acLine[4 * kMaxNumberChars];
        char* p = WriteInt(acLine, uPosition);
        *p++ = '\t';
        *p++ = bSelected ? '1' : '0';
        *p++ = '\t';
        *p++ = bIdentified ? '1' : '0';
        *p++ = '\t';
        p = WriteInt(p, static_cast<long long>(iLowCount));
        *p++ = '\n';
        m_pSink->Write(std::string_view(acLine, static_cast<size_t>(p - acLine)));
        m_pSink->Flush();
    }

private:
    CTextSink* m_pSink;
};

} // namespace

void CDetectabilityParameters::SetParameters(const CBasicParameters& basicParameters, const CRunSettings& settings,
                                             CRunReporter& reporter)
{
    reporter.Report("Set parameters for detectability predictor model\n");
    m_strResultPath = basicParameters.m_strResultPath;

    settings.ReportReadNotes(reporter);
    m_iSCThresholdDetecTrain = settings.m_detectability.m_iSCThresholdDetecTrain;
    m_iRandomSeed = settings.m_detectability.m_iRandomSeed;
}

void CDetectabilityPredictor::GetHighDetectedPeptides(const std::vector<CProtein>& vProteins,
                                                      const std::vector<CPeptide>& vIdentifiedPeptides,
                                                      std::vector<CPeptide>& vHighPeptides, CRunReporter& reporter) const
{
    const std::unordered_map<std::string, size_t> mapProteinIndex = MapProteinNames(vProteins);
    vHighPeptides.clear();
    for (const CPeptide& peptide : vIdentifiedPeptides) {
        const auto it = mapProteinIndex.find(peptide.m_strProteinName);
        if (it == mapProteinIndex.end()) {
            continue;
        }
        // Peptides of the cleavage-training half stay out of the detectability model.
        if (vProteins[it->second].m_bSelected) {
            continue;
        }
        if (peptide.m_iSpectralCount < m_Parameters.m_iSCThresholdDetecTrain) {
            continue;
        }
        if (HasUnusualResidue(peptide.m_strSequence)) {
            continue;
        }
        vHighPeptides.push_back(peptide);
    }
    reporter.Report("Get " + std::to_string(vHighPeptides.size()) + " high detectability peptides.\n");
}

void CDetectabilityPredictor::GetLowDetectedPeptides(std::vector<CPeptide>& vDigestedPeptides,
                                                     const std::vector<CPeptide>& vHighPeptides,
                                                     std::vector<CPeptide>& vLowPeptides, CTextSink* pDrawLog,
                                                     CRunReporter& reporter) const
{
    vLowPeptides.clear();
    CDrawLog drawLog(pDrawLog);
    std::mt19937 generator(static_cast<uint32_t>(m_Parameters.m_iRandomSeed));

    const size_t iDigestedNum = vDigestedPeptides.size();
    reporter.Report("The number of digestion peptides: " + IntToString(static_cast<int>(iDigestedNum)) + "\n");

    // The target is one low peptide per high peptide. A digest with fewer eligible peptides cannot
    // reach it: the draw then stops once every eligible peptide is taken instead of drawing forever.
    size_t iEligibleNum = 0;
    for (const CPeptide& peptide : vDigestedPeptides) {
        if (IsEligibleLowPeptide(peptide)) {
            ++iEligibleNum;
        }
    }
    const size_t iTargetNum = vHighPeptides.size();
    const uint32_t uDigestedNum = static_cast<uint32_t>(iDigestedNum);
    while (vLowPeptides.size() < iTargetNum && vLowPeptides.size() < iEligibleNum) {
        const uint32_t uPosition = static_cast<uint32_t>(generator()) % uDigestedNum;
        CPeptide& drawn = vDigestedPeptides[uPosition];
        drawLog.WriteDraw(uPosition, drawn.m_bSelectedAsLow, drawn.m_bIdentified, vLowPeptides.size());
        if (IsEligibleLowPeptide(drawn)) {
            vLowPeptides.push_back(drawn);
            drawn.m_bSelectedAsLow = true;
        }
    }

    if (vLowPeptides.size() < iTargetNum) {
        reporter.Report("Warning:\tOnly " + IntToString(static_cast<int>(vLowPeptides.size())) +
                        " eligible low detectability peptides could be drawn.\n");
    }
    reporter.Report("Get " + std::to_string(vLowPeptides.size()) + " low detectability peptides.\n");
}



void CDetectabilityPredictor::SetFlankingResidues(std::vector<CPeptide>& vPeptides,
                                                  const std::vector<CProtein>& vProteins) const
{
    const std::unordered_map<std::string, size_t> mapProteinIndex = MapProteinNames(vProteins);
    for (CPeptide& peptide : vPeptides) {
        const auto it = mapProteinIndex.find(peptide.m_strProteinName);
        if (it == mapProteinIndex.end()) {
            continue;
        }
        const std::string& strProtein = vProteins[it->second].m_strSequence;
        const std::string& strPeptide = peptide.m_strSequence;
        // Equal lengths pass, as a peptide may be the whole protein; it then has no neighbour on
        // either side.
        if (strProtein.empty() || strProtein.size() < strPeptide.size()) {
            continue;
        }
        const size_t iStart = strProtein.find(strPeptide);
        if (iStart == std::string::npos) {
            continue;
        }
        // A side at the protein's end keeps the blank of a new record.
        if (iStart >= 1) {
            // For AY in MKAYR the start is 2, so K at 1 comes before it and R at 2 + 2 = 4 after
            // it. The check on iStart keeps the unsigned index from wrapping below zero.
            peptide.m_cPreResidue = strProtein[iStart - 1];
        }
        if (iStart + strPeptide.size() < strProtein.size()) {
            peptide.m_cNextResidue = strProtein[iStart + strPeptide.size()];
        }
    }
}

