// The feature rows of the detectability model: the training data of the high and low peptides and
// the test set of every digested peptide.
#include <algorithm>
#include <unordered_map>

#include "detectability/PeptideContext.h"
#include "common/Error.h"
#include "common/Number.h"
#include "detectability/DetectabilityPredictor.h"
#include "common/BlockPipeline.h"
#include "common/Progress.h"
#include "common/FastDouble.h"
#include "common/RunReporter.h"
#include "common/TextSink.h"
#include "detectability/ProteinNameIndex.h"
#include "input/Peptide.h"
#include "features/FeatureCalculator.h"

namespace {

// One peptide's values: its features followed by its cleavage probability.
constexpr size_t kPeptideValueNum = kDetectabilityRowValueNum;
// Peptides per block of rows computed by one worker: large enough that handing blocks over costs
// nothing next to the rows, small enough that the blocks in flight stay a few megabytes.
constexpr size_t kRowBlockSize = 256;

// Computes the peptide's values into pValues[0 .. kPeptideValueNum).
void CalculatePeptideValues(const CFeatureCalculator& calculator, const CPeptide& peptide, const CProtein& protein,
                            double* pValues, CRunReporter& messages)
{
    const std::string strContext = GetPeptideContext(protein, peptide.m_strSequence, messages);
    calculator.CalculatePeptideFeatures(peptide.m_strSequence, strContext, pValues);
    pValues[CFeatureCalculator::kFeatureNum] = peptide.m_dCleavagePro;
}

// Appends one row, every value followed by a tab, then the label (and a tab when asked) and a line
// feed, the %.6g text of each number. The text is formatted into a buffer on the stack and appended
// in pieces: growing the string by the longest possible row first zero-filled that room for every
// row, which cost more than the copy.
void AppendRow(std::string& strBuffer, const double* pValues, size_t iValueNum, char cLabel, bool bTabAfterLabel)
{
    char acPiece[4096];
    // Past this point a number, its tab and the row's last three characters might not fit.
    const char* const pLimit = acPiece + sizeof(acPiece) - (kMaxNumberChars + 1) - 3;
    char* p = acPiece;
    for (size_t i = 0; i < iValueNum; ++i) {
        if (p > pLimit) {
            strBuffer.append(acPiece, static_cast<size_t>(p - acPiece));
            p = acPiece;
        }
        p = WriteDoubleFast(p, pValues[i]);
        *p++ = '\t';
    }
    *p++ = cLabel;
    if (bTabAfterLabel) {
        *p++ = '\t';
    }
    *p++ = '\n';
    strBuffer.append(acPiece, static_cast<size_t>(p - acPiece));
}

// Writes the rows of one training list, labelled cLabel, and drops the peptides whose protein is
// unknown (the following peptides move up). Returns the rows written. Workers compute and format the
// rows of a block; the calling thread reports, hands the text over and moves the peptides up, block
// after block, so only peptides of blocks already computed are ever moved. Without a sink (pFile
// null) nothing is formatted: only the messages remain to be given.
size_t WriteTrainRows(const CFeatureCalculator& calculator, const std::vector<CProtein>& vProteins,
                      const std::unordered_map<std::string, size_t>& mapProteinIndex, std::vector<CPeptide>& vPeptides,
                      const std::string& strLogProteinText, CTextSink* pFile, char cLabel, size_t iWidth, int iThreadNum,
                      CRunReporter& reporter)
{
    size_t iKept = 0;
    const auto fnCompute = [&](CRowBlock& block) {
        // A row wider than the peptide's values is padded with zeros.
        block.m_vValues.assign(std::max(iWidth, kPeptideValueNum), 0.0);
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            const CPeptide& peptide = vPeptides[i];
            const auto it = mapProteinIndex.find(peptide.m_strProteinName);
            if (it == mapProteinIndex.end()) {
                block.m_messages.Report("Cannot find peptide " + peptide.m_strSequence + "'s protein " +
                                            peptide.m_strProteinName + " in proteins.\n",
                                        "Cannot find peptide " + peptide.m_strSequence + strLogProteinText +
                                            peptide.m_strProteinName + " in proteins.\n");
                block.m_vKept.push_back(0);
                continue;
            }
            block.m_vKept.push_back(1);
            if (pFile == nullptr) {
                GetPeptideContext(vProteins[it->second], peptide.m_strSequence, block.m_messages);
                continue;
            }
            CalculatePeptideValues(calculator, peptide, vProteins[it->second], block.m_vValues.data(), block.m_messages);
            AppendRow(block.m_strText, block.m_vValues.data(), iWidth, cLabel, false);
        }
    };
    const auto fnWrite = [&](CRowBlock& block) {
        block.m_messages.Emit(reporter);
        if (pFile != nullptr) {
            pFile->Write(block.m_strText);
        }
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            if (block.m_vKept[i - block.m_iBegin] == 0) {
                continue;
            }
            if (iKept != i) {
                vPeptides[iKept] = std::move(vPeptides[i]);
            }
            ++iKept;
        }
    };
    {
        CProgress progress(cLabel == '1' ? "Features of the well-detected training peptides"
                                         : "Features of the drawn training peptides",
                           "peptides", vPeptides.size());
        RunOrderedBlocks(vPeptides.size(), kRowBlockSize, iThreadNum, fnCompute, [&](CRowBlock& block) {
            fnWrite(block);
            progress.Advance(block.m_iEnd - block.m_iBegin);
        });
    }
    vPeptides.erase(vPeptides.begin() + static_cast<std::ptrdiff_t>(iKept), vPeptides.end());
    return iKept;
}

} // namespace

void CDetectabilityPredictor::ConstructTrainData(CTextSink* pSink, std::vector<CPeptide>& vHighPeptides,
                                                 std::vector<CPeptide>& vLowPeptides,
                                                 const std::vector<CProtein>& vProteins, CRunReporter& reporter) const
{
    const CFeatureCalculator calculator(reporter);
    const std::unordered_map<std::string, size_t> mapProteinIndex = MapProteinNames(vProteins);
    const size_t iWidth = static_cast<size_t>(std::max(m_iFeatureNum, 0));

    // The rows go straight into the sink, high rows (label 1) before low rows (label 0), instead of
    // through a matrix of every row: that matrix was the largest block of memory of the whole run.
    // The log line of a high peptide has two blanks after "protein" and that of a low peptide one,
    // so the log tells the two lists apart.
    WriteTrainRows(calculator, vProteins, mapProteinIndex, vHighPeptides, "'s protein  ", pSink, '1', iWidth, m_iThreadNum,
                   reporter);
    WriteTrainRows(calculator, vProteins, mapProteinIndex, vLowPeptides, "'s protein ", pSink, '0', iWidth, m_iThreadNum,
                   reporter);
    reporter.Report("Training data for detectabiltiy model is ready\n");
}


int CDetectabilityPredictor::SaveTrainData(CTextSink* pSink, const std::vector<double>& vMatrix, int iHighNum,
                                           int iLowNum) const
{
    if (pSink == nullptr) {
        return -1;
    }
    const size_t iWidth = static_cast<size_t>(std::max(m_iFeatureNum, 0));
    size_t iRowNum = static_cast<size_t>(std::max(iHighNum, 0) + std::max(iLowNum, 0));
    if (iWidth != 0) {
        iRowNum = std::min(iRowNum, vMatrix.size() / iWidth);
    }
    // Formatting the numbers is most of the work: the rows are formatted in blocks by the workers.
    const auto fnCompute = [&](CRowBlock& block) {
        for (size_t iRow = block.m_iBegin; iRow < block.m_iEnd; ++iRow) {
            AppendRow(block.m_strText, vMatrix.data() + iRow * iWidth, iWidth,
                      iRow < static_cast<size_t>(iHighNum) ? '1' : '0', false);
        }
    };
    const auto fnWrite = [&](CRowBlock& block) { pSink->Write(block.m_strText); };
    RunOrderedBlocks(iRowNum, kRowBlockSize, m_iThreadNum, fnCompute, fnWrite);
    return 0;
}

void CDetectabilityPredictor::ConstructTestSet(CTextSink* pSink, const std::vector<CPeptide>& vDigestedPeptides,
                                               const std::vector<CProtein>& vProteins, CRunReporter& reporter) const
{
    const bool bOpen = pSink != nullptr;

    const CFeatureCalculator calculator(reporter);
    const std::unordered_map<std::string, size_t> mapProteinIndex = MapProteinNames(vProteins);
    const size_t iWidth = static_cast<size_t>(std::max(m_iFeatureNum, 0));
    const auto fnCompute = [&](CRowBlock& block) {
        // A row wider than the peptide's values is padded with zeros.
        block.m_vValues.assign(std::max(iWidth, kPeptideValueNum), 0.0);
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            const CPeptide& peptide = vDigestedPeptides[i];
            const auto it = mapProteinIndex.find(peptide.m_strProteinName);
            if (it == mapProteinIndex.end()) {
                block.m_messages.Report("Warning:\tCannot find " + peptide.m_strProteinName + " in proteins.\n");
                continue;
            }
            if (!bOpen) {
                // The row has nowhere to go; only the context search's own messages remain to be given.
                GetPeptideContext(vProteins[it->second], peptide.m_strSequence, block.m_messages);
                continue;
            }
            CalculatePeptideValues(calculator, peptide, vProteins[it->second], block.m_vValues.data(), block.m_messages);
            AppendRow(block.m_strText, block.m_vValues.data(), iWidth, peptide.m_bIdentified ? '1' : '0', true);
        }
    };
    const auto fnWrite = [&](CRowBlock& block) {
        block.m_messages.Emit(reporter);
        if (bOpen) {
            pSink->Write(block.m_strText);
        }
    };
    {
        CProgress progress("Features of the detectability test set", "peptides", vDigestedPeptides.size());
        RunOrderedBlocks(vDigestedPeptides.size(), kRowBlockSize, m_iThreadNum, fnCompute, [&](CRowBlock& block) {
            fnWrite(block);
            progress.Advance(block.m_iEnd - block.m_iBegin);
        });
    }
}
