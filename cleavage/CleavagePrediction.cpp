#include "cleavage/CleavagePrediction.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "cleavage/CleavageFeatureMatrix.h"
#include "cleavage/CleavagePredictor.h"
#include "cleavage/PeptideNineMers.h"
#include "cleavage/predictor/SitePredictor.h"
#include "common/Error.h"
#include "common/BlockPipeline.h"
#include "common/Number.h"
#include "common/Progress.h"
#include "common/RunReporter.h"
#include "input/Peptide.h"

namespace {

// Gives failures at start-up and during prediction the same wording and exit status. It does not
// return, so a caller has to release what it holds before the call.
[[noreturn]] void ThrowPredictorError(const std::string& strReason)
{
    throw CError("Error:\tThe cleavage predictor failed: " + strReason + "\n", EExitStatus::Stopped);
}

} // namespace

CSitePredictor LoadSitePredictor(const std::string& strModelPath)
{
    try {
        return CSitePredictor::FromFile(strModelPath);
    } catch (const CError& error) {
        ThrowPredictorError(error.what());
    }
}

void RunCleavagePrediction(const CCleavagePredictor& cleavagePredictor, const CSitePredictor& sitePredictor,
                           std::vector<CPeptide>& vDigestedPeptides, const std::vector<CProtein>& vProteins,
                           CRunReporter& reporter)
{
    const std::size_t iSampleNum = CountCleavageSamples(vDigestedPeptides);
    reporter.Console("The number of sampes is " + std::to_string(iSampleNum) + "\n");

    // The 168 x N matrix of all samples, kept in its sparse form (eight letter indexes a sample
    // instead of 168 doubles), which is what the linear model reads.
    CProgress progress("Cleavage prediction", "sites", iSampleNum);
    CCleavageFeatureMatrix matrix;
    cleavagePredictor.CalculateTestFeatures(vDigestedPeptides, vProteins, matrix, iSampleNum, reporter);
    // Predictions too many for the memory leave as std::bad_alloc, which the run reports as out of memory.
    std::vector<double> vPredicty(iSampleNum, 0.0);

    try {
        sitePredictor.Predict(matrix, vPredicty.data());
    } catch (const CError& error) {
        ThrowPredictorError(error.what());
    }
    progress.Advance(iSampleNum);
    progress.Finish();
    reporter.Console("Predict the cleavage probability for the digested peptides.\n");
    reporter.Console("Get the predicted y\n");
    reporter.Console("Terminate the Clevra\n");

    SetCleavageSitePro(vPredicty.data(), vPredicty.size(), vDigestedPeptides, reporter);
    reporter.Console("SetCleavageSitePro\n");
    CCleavageFeatureMatrix().m_vSamples.swap(matrix.m_vSamples);
    reporter.Console("free(pCleavageFeatures);\n");
    std::vector<double>().swap(vPredicty);
    reporter.Console("free(pPredicty)\n");
}

void SetCleavageSitePro(const double* pPredicty, std::size_t iSampleNum, std::vector<CPeptide>& vDigestedPeptides,
                        CRunReporter& reporter)
{
    reporter.Console("Setting cleavage site pros\n");
    // Peptides before the one that ran short already have their values at this point; the
    // exception ends the step before they are saved or copied.
    if (!ApplySiteProbabilities(pPredicty, iSampleNum, vDigestedPeptides.data(), vDigestedPeptides.size())) {
        throw CError("Error:\tThe digested peptides hold more cleavage sites than the " + std::to_string(iSampleNum) +
                         " predicted.\n",
                     EExitStatus::Stopped);
    }
}

// Walks the peptides with one index into the predictions that is not reset between peptides. Two
// peptides, the first with one inner site and the second at the protein's end, take predictions 0
// to 2 and prediction 3. One prediction too many or too few for a peptide would shift the values
// of the peptides after it.
bool ApplySiteProbabilities(const double* pPredicty, std::size_t iSampleNum, CPeptide* pPeptides, std::size_t iPeptideNum)
{
    std::size_t i = 0;
    // Takes the next prediction, or returns false without touching dPro when none is left.
    const auto fnNext = [&](double& dPro) {
        if (i >= iSampleNum) {
            return false;
        }
        dPro = pPredicty[i++];
        return true;
    };
    for (CPeptide* pPeptide = pPeptides; pPeptide != pPeptides + iPeptideNum; ++pPeptide) {
        CPeptide& peptide = *pPeptide;
        if (!fnNext(peptide.m_dLeftSitePro)) {
            return false;
        }
        // A peptide that ends the protein needs no cut after it.
        if (peptide.m_cNextResidue == ' ') {
            // No prediction is taken here, so the index stays in step with samples that have no
            // right site for such a peptide.
            peptide.m_dRightSitePro = 1.0;
        } else if (!fnNext(peptide.m_dRightSitePro)) {
            return false;
        }
        for (auto& [iPosition, dPro] : peptide.m_mapInnerSitePro) {
            (void)iPosition;
            if (!fnNext(dPro)) {
                return false;
            }
        }
        // Computed after all sites of the peptide are set. Left 0.9, right 0.8 and one inner site
        // of 0.25 give 0.72 x (1 - 0.25) = 0.54; without inner sites the product of the two ends
        // stands.
        peptide.m_dCleavagePro = peptide.m_dRightSitePro * peptide.m_dLeftSitePro;
        for (const auto& [iPosition, dPro] : peptide.m_mapInnerSitePro) {
            (void)iPosition;
            peptide.m_dCleavagePro = peptide.m_dCleavagePro * (1.0 - dPro);
        }
    }
    return true;
}

namespace {

// Digested peptides per block of sequence look-ups.
constexpr size_t kCopyBlockPeptideNum = 8192;


} // namespace


void CopyCleavageProsToIdentified(std::vector<CPeptide>& vIdentifiedPeptides, const std::vector<CPeptide>& vDigestedPeptides,
                                  int iThreadNum)
{
    // The identified peptides by sequence: the first of a sequence in the map, the others chained
    // behind it in list order. Keyed by views of their sequences, which outlive the map.
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::unordered_map<std::string_view, size_t> mapFirst;
    mapFirst.reserve(vIdentifiedPeptides.size());
    std::vector<size_t> vNext(vIdentifiedPeptides.size(), kNone);
    // Going backwards makes the chains run in list order, since each earlier peptide is put in
    // front. For sequences A, B, A, index 2 enters first as A; index 0 then finds it, sets
    // vNext[0] = 2 and becomes the entry for A.
    for (size_t i = vIdentifiedPeptides.size(); i-- > 0;) {
        const auto [it, bNew] = mapFirst.try_emplace(vIdentifiedPeptides[i].m_strSequence, i);
        if (!bNew) {
            vNext[i] = it->second;
            it->second = i;
        }
    }
    // The digested peptides look their sequences up in blocks on all threads; the probabilities are
    // handed over in list order, and the first digested peptide of a sequence gives it.
    std::vector<unsigned char> vGiven(vIdentifiedPeptides.size(), 0);
    // Rounded up, so a last partial block has a list too: 8193 peptides give 2 blocks, and none
    // give 0.
    const size_t iBlockNum = (vDigestedPeptides.size() + kCopyBlockPeptideNum - 1) / kCopyBlockPeptideNum;
    std::vector<std::vector<std::pair<size_t, size_t>>> vBlockMatches(iBlockNum);
    const auto fnFind = [&](CRowBlock& block) {
        // Each block fills a list of its own and the map is only read here, so the look-ups need
        // no lock.
        auto& vMatches = vBlockMatches[block.m_iBegin / kCopyBlockPeptideNum];
        for (size_t d = block.m_iBegin; d < block.m_iEnd; ++d) {
            const auto it = mapFirst.find(vDigestedPeptides[d].m_strSequence);
            if (it != mapFirst.end()) {
                vMatches.emplace_back(it->second, d);
            }
        }
    };
    const auto fnGive = [&](CRowBlock& block) {
        auto& vMatches = vBlockMatches[block.m_iBegin / kCopyBlockPeptideNum];
        for (const auto& [iFirst, d] : vMatches) {
            // The mark is kept at the first identified peptide of a sequence and stands for its
            // whole chain. A later digested peptide of the same sequence, from this block or
            // another, is passed over.
            if (vGiven[iFirst]) {
                continue;
            }
            vGiven[iFirst] = 1;
            for (size_t i = iFirst; i != kNone; i = vNext[i]) {
                vIdentifiedPeptides[i].m_dCleavagePro = vDigestedPeptides[d].m_dCleavagePro;
            }
        }
        // Frees the matches of a block as soon as they are used.
        std::vector<std::pair<size_t, size_t>>().swap(vMatches);
    };
    RunOrderedBlocks(vDigestedPeptides.size(), kCopyBlockPeptideNum, iThreadNum, fnFind, fnGive);
}
