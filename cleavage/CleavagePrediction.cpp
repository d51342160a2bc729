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
#include "common/OutputFile.h"
#include "common/Path.h"
#include "common/Progress.h"
#include "common/RunReporter.h"
#include "results/OutputCatalogue.h"
#include "input/Records.h"

namespace {

[[noreturn]] void ThrowPredictorError(const std::string& strReason)
{
    throw CError("Error:\tThe cleavage predictor failed: " + strReason + "\n", EExitStatus::Stopped);
}

} // namespace

void RunCleavagePrediction(const CCleavagePredictor& cleavagePredictor, std::vector<CPeptide>& vDigestedPeptides,
                           const std::vector<CProtein>& vProteins, std::vector<CPeptide>& vIdentifiedPeptides,
                           CRunReporter& reporter)
{
    try {
        InitializeSitePredictor();
    } catch (const CError& error) {
        ThrowPredictorError(error.what());
    }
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
        PredictSiteProbabilities(matrix, vPredicty.data());
    } catch (const CError& error) {
        TerminateSitePredictor();
        ThrowPredictorError(error.what());
    }
    progress.Advance(iSampleNum);
    progress.Finish();
    reporter.Console("Predict the cleavage probability for the digested peptides.\n");
    reporter.Console("Get the predicted y\n");
    TerminateSitePredictor();
    reporter.Console("Terminate the Clevra\n");

    SetCleavageSitePro(vPredicty.data(), vPredicty.size(), vDigestedPeptides, reporter);
    reporter.Console("SetCleavageSitePro\n");
    CCleavageFeatureMatrix().m_vSamples.swap(matrix.m_vSamples);
    reporter.Console("free(pCleavageFeatures);\n");
    std::vector<double>().swap(vPredicty);
    reporter.Console("free(pPredicty)\n");

    const std::string strProbabilityPath = OutputPath(cleavagePredictor.m_strResultPath, EOutputFile::AllPepCleavagePros);
    SaveAllPepCleavagePros(strProbabilityPath, vDigestedPeptides, vProteins, cleavagePredictor.m_iThreadNum);
    reporter.Report("Save cleavage probability of all digested peptides into " + strProbabilityPath + " \n");
    CopyCleavageProsToIdentified(vIdentifiedPeptides, vDigestedPeptides, cleavagePredictor.m_iThreadNum);
}

void SetCleavageSitePro(const double* pPredicty, std::size_t iSampleNum, std::vector<CPeptide>& vDigestedPeptides,
                        CRunReporter& reporter)
{
    reporter.Console("Setting cleavage site pros\n");
    if (!ApplySiteProbabilities(pPredicty, iSampleNum, vDigestedPeptides.data(), vDigestedPeptides.size())) {
        throw CError("Error:\tThe digested peptides hold more cleavage sites than the " + std::to_string(iSampleNum) +
                         " predicted.\n",
                     EExitStatus::Stopped);
    }
}

bool ApplySiteProbabilities(const double* pPredicty, std::size_t iSampleNum, CPeptide* pPeptides, std::size_t iPeptideNum)
{
    std::size_t i = 0;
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
        peptide.m_dCleavagePro = peptide.m_dRightSitePro * peptide.m_dLeftSitePro;
        for (const auto& [iPosition, dPro] : peptide.m_mapInnerSitePro) {
            (void)iPosition;
            peptide.m_dCleavagePro = peptide.m_dCleavagePro * (1.0 - dPro);
        }
    }
    return true;
}

namespace {

// Peptides per block of lines computed by one thread, and per block of sequence look-ups.
constexpr size_t kProbabilityBlockPeptideNum = 2048;
constexpr size_t kCopyBlockPeptideNum = 8192;

void AppendProbabilityLine(std::string& strLine, const CPeptide& peptide, const CPeptideNineMers& nineMers)
{
    strLine += peptide.m_strSequence;
    strLine += '\t';
    strLine += peptide.m_strProteinName;
    strLine += peptide.m_bIdentified ? "\t1\t" : "\t0\t";
    AppendDouble(strLine, peptide.m_dCleavagePro);
    strLine += '\t';
    strLine += nineMers.m_strLeftNineMer;
    strLine += '\t';
    AppendDouble(strLine, peptide.m_dLeftSitePro);
    strLine += '\t';
    strLine += nineMers.m_strRightNineMer;
    strLine += '\t';
    AppendDouble(strLine, peptide.m_dRightSitePro);
    strLine += '\t';
    for (const auto& [iPosition, strNineMer] : nineMers.m_mapInnerNineMers) {
        (void)iPosition;
        strLine += strNineMer;
        strLine += ';';
    }
    strLine += '\t';
    for (const auto& [iPosition, dPro] : peptide.m_mapInnerSitePro) {
        (void)iPosition;
        AppendDouble(strLine, dPro);
        strLine += ';';
    }
    strLine += '\t';
    AppendInt(strLine, peptide.m_iMCSiteNum);
    strLine += '\n';
}

} // namespace

void SaveAllPepCleavagePros(const std::string& strPath, const std::vector<CPeptide>& vDigestedPeptides,
                            const std::vector<CProtein>& vProteins, int iThreadNum)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError("Cannot open " + strPath + "\n", EExitStatus::Stopped);
    }
    file.Write("Peptide Sequence\tProtein Id\tIfIdentified\tCleavage Probability\tL_NineMer\tL_NineMer_Pro\t"
               "R_NineMer\tR_NineMer_Pro\tM_NineMers\tM_NineMer_Pros\tMissing Cut Number\n");
    // Threads build the lines of blocks of peptides. A peptide that its protein cannot have given ends
    // the run: its error reaches this thread once the lines before it are written.
    const auto fnCompute = [&](CRowBlock& block) {
        CPeptideNineMers nineMers;
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            const CPeptide& peptide = vDigestedPeptides[i];
            GetDigestedPeptideNineMers(peptide, vProteins, nineMers);
            AppendProbabilityLine(block.m_strText, peptide, nineMers);
        }
    };
    const auto fnWrite = [&](CRowBlock& block) { file.Write(block.m_strText); };
    RunOrderedBlocks(vDigestedPeptides.size(), kProbabilityBlockPeptideNum, iThreadNum, fnCompute, fnWrite);
    file.Close();
}

void CopyCleavageProsToIdentified(std::vector<CPeptide>& vIdentifiedPeptides, const std::vector<CPeptide>& vDigestedPeptides,
                                  int iThreadNum)
{
    // The identified peptides by sequence: the first of a sequence in the map, the others chained
    // behind it in list order. Keyed by views of their sequences, which outlive the map.
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::unordered_map<std::string_view, size_t> mapFirst;
    mapFirst.reserve(vIdentifiedPeptides.size());
    std::vector<size_t> vNext(vIdentifiedPeptides.size(), kNone);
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
    const size_t iBlockNum = (vDigestedPeptides.size() + kCopyBlockPeptideNum - 1) / kCopyBlockPeptideNum;
    std::vector<std::vector<std::pair<size_t, size_t>>> vBlockMatches(iBlockNum);
    const auto fnFind = [&](CRowBlock& block) {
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
            if (vGiven[iFirst]) {
                continue;
            }
            vGiven[iFirst] = 1;
            for (size_t i = iFirst; i != kNone; i = vNext[i]) {
                vIdentifiedPeptides[i].m_dCleavagePro = vDigestedPeptides[d].m_dCleavagePro;
            }
        }
        std::vector<std::pair<size_t, size_t>>().swap(vMatches);
    };
    RunOrderedBlocks(vDigestedPeptides.size(), kCopyBlockPeptideNum, iThreadNum, fnFind, fnGive);
}
