#include "cleavage/CleavagePredictor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>

#include "cleavage/PeptideNineMers.h"
#include "results/CleavageModelFile.h"
#include "common/Error.h"
#include "common/BlockPipeline.h"
#include "common/Progress.h"
#include "common/Number.h"
#include "common/Path.h"
#include "common/RunReporter.h"
#include "common/TextSink.h"
#include "results/OutputCatalogue.h"
#include "settings/RunSettings.h"
#include "input/Records.h"

namespace {

// Digested peptides per block of test-set lines computed by one worker.
constexpr size_t kSampleBlockPeptideNum = 1024;

bool IsKOrR(char c)
{
    return c == 'K' || c == 'R';
}

// Calls fn(protein, position) for every position of every protein selected for the cleavage training.
template <class Fn> void ForEachTrainingPosition(const std::vector<CProtein>& vProteins, Fn fn)
{
    for (const CProtein& protein : vProteins) {
        if (!protein.m_bSelected) {
            continue;
        }
        const int iLength = static_cast<int>(protein.m_strSequence.size());
        for (int p = 0; p < iLength; ++p) {
            fn(protein, p);
        }
    }
}

// The observations of the protein's position p, as the site thresholds weigh them.
CSiteObservations ObservationsAt(const CProtein& protein, int p)
{
    CSiteObservations observations;
    observations.m_iLeft = ObservationAt(protein.m_vLeftObs, p);
    observations.m_iRight = ObservationAt(protein.m_vRightObs, p);
    observations.m_iMissed = ObservationAt(protein.m_vMissedCount, p);
    return observations;
}

} // namespace

void CCleavagePredictor::SetParameters(const CBasicParameters& basicParameters, const CRunSettings& settings,
                                       CRunReporter& reporter)
{
    reporter.Report("Set parameters for cleavage predictor model\n");
    m_strResultPath = basicParameters.m_strResultPath;

    settings.ReportReadNotes(reporter);
    m_thresholds = settings.m_cleavage.m_values.m_thresholds;
    settings.m_cleavage.Checked();
    m_strMcSitesPath = OutputPath(m_strResultPath, EOutputFile::McSites);
    m_strNMcSitesPath = OutputPath(m_strResultPath, EOutputFile::NMcSites);
}

// Tells whether the model file in the working directory can be opened for reading; its content is
// not checked. A working directory that cannot be determined counts as no model.
bool CCleavagePredictor::IfCleavageModelExists() const
{
    std::error_code ec;
    const std::filesystem::path currentPath = std::filesystem::current_path(ec);
    if (ec) {
        return false;
    }
    const std::string strPath = JoinPath(currentPath.string(), std::string("\\") + kCleavageModelFileName);
    // A directory of that name opens on Linux but is no model file.
    if (std::filesystem::is_directory(strPath, ec)) {
        return false;
    }
    std::ifstream ifs(strPath, std::ios::binary);
    return ifs.is_open();
}

// Replaces vMissedSites with the positions that pass the missed-site thresholds and hold K or R.
// Other residues that pass the thresholds are named on the console and left out.
void CCleavagePredictor::SelectMissedSites(const std::vector<CProtein>& vProteins, std::vector<CCleavageSite>& vMissedSites,
                                           CRunReporter& reporter) const
{
    // Likely missed sites: K/R that identified peptides ran across but rarely ended at.
    vMissedSites.clear();
    CCleavageSite site;
    ForEachTrainingPosition(vProteins, [&](const CProtein& protein, int p) {
        if (!m_thresholds.IsClearMissedSite(ObservationsAt(protein, p))) {
            return;
        }
        if (!IsKOrR(protein.m_strSequence[p])) {
            reporter.Console("protein " + protein.m_strProteinName + "'s position " + IntToString(p) +
                             " have observations but not K or R\n");
            return;
        }
        // The 0 marks a missed site; SelectCleavageSites passes 1. The same site object is
        // refilled each time and the list keeps a copy.
        MakeCleavageSite(protein, p, 0, site);
        vMissedSites.push_back(site);
    });
}

void CCleavagePredictor::SelectCleavageSites(const std::vector<CProtein>& vProteins,
                                             std::vector<CCleavageSite>& vCleavageSites) const
{
    // Cleavage sites: peptides end there and others start right after; any residue qualifies.
    vCleavageSites.clear();
    CCleavageSite site;
    ForEachTrainingPosition(vProteins, [&](const CProtein& protein, int p) {
        if (m_thresholds.IsClearCleavageSite(ObservationsAt(protein, p))) {
            MakeCleavageSite(protein, p, 1, site);
            vCleavageSites.push_back(site);
        }
    });
}


void CCleavagePredictor::DistinguishCleaSites(const std::vector<CProtein>& vProteins,
                                              std::vector<CCleavageSite>& vCleavageSites,
                                              std::vector<CCleavageSite>& vMissedSites, CRunReporter& reporter,
                                              const CSiteListWriter& fnSaveSites) const
{
    reporter.Report("DistinguishCleaSites\n");
    SelectMissedSites(vProteins, vMissedSites, reporter);
    reporter.Report("Get " + std::to_string(vMissedSites.size()) + " likely missing cut cleavage sites\n");
    fnSaveSites(vMissedSites, false);

    SelectCleavageSites(vProteins, vCleavageSites);
    reporter.Report("Get " + std::to_string(vCleavageSites.size()) + " cleavage sites\n");
    fnSaveSites(vCleavageSites, true);
}

// A row of zeros, each followed by a tab, so feature j stands at character 2 x j. AppendSampleLine
// relies on this spacing. A negative feature number gives an empty row.
std::string CCleavagePredictor::ZeroLine() const
{
    std::string strLine;
    const int iFeatureNum = std::max(m_iFeatureNum, 0);
    strLine.reserve(2 * static_cast<size_t>(iFeatureNum));
    for (int j = 0; j < iFeatureNum; ++j) {
        strLine += "0\t";
    }
    return strLine;
}

// Copies the zero row to the end of strBuffer and turns the zeros of the sample's letters into
// ones. With 21 letters a block, letter 3 of block 1 is feature 24 and changes character 48 of the
// row. No line end is added, so the caller can put a label behind the last tab.
void CCleavagePredictor::AppendSampleLine(std::string& strBuffer, const std::string& strZeroLine,
                                          const CNineMerCode& code) const
{
    // The buffer may already hold earlier rows, so positions count from where this one begins.
    const size_t iBase = strBuffer.size();
    strBuffer += strZeroLine;
    const int iFeatureNum = static_cast<int>(strZeroLine.size() / 2);
    for (int b = 0; b < kNineMerBlockNum; ++b) {
        const int j = b * kNineMerLetterNum + code[b];
        // A block without a letter stays all zeros. The second test keeps the write inside the row
        // when the feature number is smaller than the code's range.
        if (code[b] != kNoLetter && j < iFeatureNum) {
            strBuffer[iBase + 2 * static_cast<size_t>(j)] = '1';
        }
    }
}

std::vector<CNineMerCode> CCleavagePredictor::ConstructTrainSet(const std::vector<CCleavageSite>& vMissedSites,
                                                                const std::vector<CCleavageSite>& vCleavageSites,
                                                                CRunReporter& reporter) const
{
    // One row per site, cleavage sites first; each row is kept as the positions of its ones.
    std::vector<CNineMerCode> vXSpace;
    try {
        vXSpace.resize(vMissedSites.size() + vCleavageSites.size());
    } catch (const std::bad_alloc&) {
        throw CError("Error:\tCannot allocate memory for the x_space.\n", EExitStatus::Stopped);
    }
    size_t iRow = 0;
    for (const CCleavageSite& site : vCleavageSites) {
        EncodeNineMerCode(site.m_cNineMer, vXSpace[iRow++], reporter);
    }
    for (const CCleavageSite& site : vMissedSites) {
        EncodeNineMerCode(site.m_cNineMer, vXSpace[iRow++], reporter);
    }
    reporter.Report("Train data for cleavage prediction model is ready\n");
    return vXSpace;
}


long long CCleavagePredictor::SaveTestSet(CTextSink& sink, const std::vector<CPeptide>& vDigestedPeptides,
                                          const std::vector<CProtein>& vProteins, CRunReporter& reporter) const
{
    std::string strZeroLine;
    try {
        strZeroLine = ZeroLine();
    } catch (const std::bad_alloc&) {
        throw CError("Error:\tCannot allocate the memory for x_node.\n", EExitStatus::Stopped);
    }
    long long iCount = 0;
    // Workers build the sample lines of a block of peptides. A peptide that its protein cannot have
    // given ends the run: its error reaches the writing thread once the rows before it are written.
    const auto fnCompute = [&](CRowBlock& block) {
        CPeptideNineMers nineMers;
        std::vector<CNineMerCode> vCodes;
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            const CPeptide& peptide = vDigestedPeptides[i];
            vCodes.clear();
            if (!AppendPeptideSampleCodes(peptide, vProteins, nineMers, vCodes, block.m_messages)) {
                // Not where its protein says: the same look-up again, now with the error that says why.
                GetDigestedPeptideNineMers(peptide, vProteins, nineMers);
            }
            if (static_cast<long long>(peptide.m_iMCSiteNum) != static_cast<long long>(nineMers.m_mapInnerNineMers.size())) {
                block.m_messages.Console("The peptide " + peptide.m_strSequence + " in protein " + peptide.m_strProteinName +
                                         " does not have enough missing cut number\n");
            }
            for (const CNineMerCode& code : vCodes) {
                AppendSampleLine(block.m_strText, strZeroLine, code);
                block.m_strText += '\n';
                ++block.m_iCount;
            }
        }
    };
    const auto fnWrite = [&](CRowBlock& block) {
        block.m_messages.Emit(reporter);
        sink.Write(block.m_strText);
        iCount += block.m_iCount;
    };
    {
        CProgress progress("Cleavage test set", "peptides", vDigestedPeptides.size());
        RunOrderedBlocks(vDigestedPeptides.size(), kSampleBlockPeptideNum, m_iThreadNum, fnCompute, [&](CRowBlock& block) {
            fnWrite(block);
            progress.Advance(block.m_iEnd - block.m_iBegin);
        });
    }
    return iCount;
}

namespace {

// A count that differs from the expected one is reported but does not stop the run.
void ReportSampleCount(std::size_t iCount, std::size_t iSampleNum, CRunReporter& reporter)
{
    if (iCount != iSampleNum) {
        reporter.Report("There is something wrong with the sample number of digestion model.\n");
    }
    reporter.Console("Calculated the features for the digested peptides.\n");
}

} // namespace

// Fills the matrix with one code per site, in the order of the peptides. The matrix gets its full
// size of iSampleNum first, and the blocks are then copied in behind one another.
void CCleavagePredictor::CalculateTestFeatures(const std::vector<CPeptide>& vDigestedPeptides,
                                               const std::vector<CProtein>& vProteins, CCleavageFeatureMatrix& matrix,
                                               std::size_t iSampleNum, CRunReporter& reporter) const
{
    CNineMerCode zeroCode;
    // Samples that no site fills keep this code and count as all zeros.
    zeroCode.fill(kNoLetter);
    // A matrix too large for the memory leaves as std::bad_alloc, which the run reports as out of memory.
    matrix.m_vSamples.assign(iSampleNum, zeroCode);
    // Blocks of peptides are encoded on all threads, each into a list of its own, and copied into the
    // matrix in block order. A peptide that its protein cannot have given ends the run once the
    // blocks before it are in.
    const size_t iBlockNum = (vDigestedPeptides.size() + kSampleBlockPeptideNum - 1) / kSampleBlockPeptideNum;
    // One list per block, found by dividing the block's first index by kSampleBlockPeptideNum.
    // Workers write to different lists, so they need no lock.
    std::vector<std::vector<CNineMerCode>> vBlockCodes(iBlockNum);
    const auto fnEncode = [&](CRowBlock& block) {
        std::vector<CNineMerCode>& vCodes = vBlockCodes[block.m_iBegin / kSampleBlockPeptideNum];
        CPeptideNineMers nineMers;
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            if (!AppendPeptideSampleCodes(vDigestedPeptides[i], vProteins, nineMers, vCodes, block.m_messages)) {
                // Not where its protein says: the same look-up again, now with the error that says why.
                GetDigestedPeptideNineMers(vDigestedPeptides[i], vProteins, nineMers);
            }
        }
    };
    // Number of codes seen so far and the place of the next one. It runs on across the blocks, so
    // they have to be copied in order.
    std::size_t k = 0;
    const auto fnCopy = [&](CRowBlock& block) {
        std::vector<CNineMerCode>& vCodes = vBlockCodes[block.m_iBegin / kSampleBlockPeptideNum];
        for (const CNineMerCode& code : vCodes) {
            // Codes beyond the matrix are dropped yet still counted. With room for 10 samples and
            // 12 codes, the first 10 are stored and k ends at 12, which ReportSampleCount then
            // reports.
            if (k < iSampleNum) {
                matrix.m_vSamples[k] = code;
            }
            ++k;
        }
        // Releases the block's list once it is copied, so the codes are not held twice until the
        // end.
        std::vector<CNineMerCode>().swap(vCodes);
        block.m_messages.Emit(reporter);
    };
    RunOrderedBlocks(vDigestedPeptides.size(), kSampleBlockPeptideNum, m_iThreadNum, fnEncode, fnCopy);
    ReportSampleCount(k, iSampleNum, reporter);
}
