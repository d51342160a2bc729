#include "detectability/model/ProteinScoring.h"
#include "detectability/PeptideContext.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "cleavage/CleavageFeatureMatrix.h"
#include "cleavage/CleavagePrediction.h"
#include "cleavage/Digestion.h"
#include "cleavage/PeptideLocation.h"
#include "cleavage/PeptideNineMers.h"
#include "cleavage/predictor/SitePredictor.h"
#include "common/BlockPipeline.h"
#include "common/FastDouble.h"
#include "common/Number.h"
#include "common/Progress.h"
#include "common/Error.h"
#include "common/RunReporter.h"
#include "common/Text.h"
#include "common/WithinKeyRanks.h"
#include "input/FastaCheck.h"
#include "input/FastaReader.h"
#include "input/HeaderStyle.h"
#include "input/Records.h"

namespace {

int IntAttribute(const CDetectabilityModel& model, const std::string& strKey)
{
    const std::string strValue = model.Attribute(strKey);
    try {
        size_t iUsed = 0;
        const int iValue = std::stoi(strValue, &iUsed);
        if (iUsed == strValue.size()) {
            return iValue;
        }
    } catch (const std::exception&) {
    }
    throw CDetectabilityError("The model holds no valid attribute " + strKey +
                              " (it was not written by TrainDetectabilityModel).");
}

// The cleavage probabilities of the peptides [iBegin, iEnd), set on them: their site samples
// encoded (the tool's FASTA check has already warned of residues outside the letter table), scored
// by the loaded site predictor, and each peptide's probability from its sites.
void PredictBlockCleavage(const CSitePredictor& sitePredictor, std::vector<CPeptide>& vPeptides, size_t iBegin,
                          size_t iEnd, const std::vector<CProtein>& vProteins, CCleavageFeatureMatrix& samples,
                          std::vector<double>& vProbabilities)
{
    samples.m_vSamples.clear();
    CPeptideNineMers nineMers;
    for (size_t i = iBegin; i < iEnd; ++i) {
        if (!AppendPeptideSampleCodes(vPeptides[i], vProteins, nineMers, samples.m_vSamples)) {
            throw CDetectabilityError("The digested peptide " + vPeptides[i].m_strSequence +
                                      " is not found in its protein sequence.");
        }
    }
    vProbabilities.assign(samples.SampleNum(), 0.0);
    try {
        sitePredictor.Predict(samples, vProbabilities.data());
    } catch (const CError& error) {
        throw CDetectabilityError(std::string("The cleavage predictor failed: ") + error.what());
    }
    if (!ApplySiteProbabilities(vProbabilities.data(), vProbabilities.size(), vPeptides.data() + iBegin, iEnd - iBegin)) {
        throw CDetectabilityError("The cleavage predictor failed: the peptides hold more sites than were predicted.");
    }
}

// The 588 values of each peptide of [iBegin, iEnd), as the run's feature tables hold them: the
// model learnt from those. A peptide its protein does not hold is told to messages. With pRead, only
// the columns it marks are rounded to their written form, the others stored as computed: for a model
// that reads only the marked ones, the same scores for less work. With pSplits (the trees' split
// values per column), a read value is rounded only when its rounding may change a split's decision.
// The rows go to pRows, which holds room for them.
void CalculateRows(const std::vector<CPeptide>& vPeptides, size_t iBegin, size_t iEnd,
                   const std::vector<CProtein>& vProteins, const CFeatureCalculator& calculator, float* pRows,
                   CRunReporter& messages, const std::vector<unsigned char>* pRead = nullptr,
                   const std::vector<std::vector<float>>* pSplits = nullptr)
{
    double adValues[CFeatureMatrix::kColumnNum];
    // The read columns, listed once, and the others.
    std::vector<size_t> vRounded;
    std::vector<size_t> vPlain;
    if (pRead != nullptr && pRead->size() == CFeatureMatrix::kColumnNum) {
        for (size_t j = 0; j < CFeatureMatrix::kColumnNum; ++j) {
            ((*pRead)[j] ? vRounded : vPlain).push_back(j);
        }
    }
    for (size_t i = iBegin; i < iEnd; ++i) {
        const CPeptide& peptide = vPeptides[i];
        const CProtein& protein = vProteins[static_cast<size_t>(peptide.m_iProteinIndex)];
        // The digestion placed every peptide: its context is read there, not searched for again.
        const size_t iStart = FirstOccurrenceOf(peptide, protein.m_strSequence);
        calculator.CalculatePeptideFeatures(
            peptide.m_strSequence,
            iStart == std::string::npos ? GetPeptideContext(protein, peptide.m_strSequence, messages)
                                        : PeptideContextAt(protein.m_strSequence, iStart, peptide.m_strSequence.size()),
            adValues);
        adValues[CFeatureMatrix::kCleavageColumn] = peptide.m_dCleavagePro;
        float* pRow = pRows + (i - iBegin) * CFeatureMatrix::kColumnNum;
        if (vRounded.empty() && vPlain.empty()) {
            // Every value as the tables write it.
            for (size_t j = 0; j < CFeatureMatrix::kColumnNum; ++j) {
                pRow[j] = static_cast<float>(RoundAsWrittenFast(adValues[j]));
            }
            continue;
        }
        if (pSplits != nullptr) {
            for (const size_t j : vRounded) {
                const double d = adValues[j];
                pRow[j] = static_cast<float>(RoundingCanMatter(d, (*pSplits)[j]) ? RoundAsWrittenFast(d) : d);
            }
        } else {
            for (const size_t j : vRounded) {
                pRow[j] = static_cast<float>(RoundAsWrittenFast(adValues[j]));
            }
        }
        // A tree compares only the columns its splits read: with their split values known, the
        // others keep whatever the reused block held (finite values that no tree looks at).
        if (pSplits == nullptr) {
            for (const size_t j : vPlain) {
                pRow[j] = static_cast<float>(adValues[j]);
            }
        }
    }
}

// Peptides whose rows are computed at a time for a table of rows.
constexpr size_t kBlockPeptides = 16384;
// Peptides scored at a time by one worker: its rows (under 10 MB) are computed, scored and
// forgotten, so that many blocks keep every thread busy within little memory.
constexpr size_t kScoreBlockPeptides = 4096;

// Feature blocks kept from one scoring to the next: a block's memory is written once and reused,
// instead of being allocated, faulted in and given back for every block.
class CFeatureBlockPool {
public:
    std::unique_ptr<CFeatureMatrix> Take()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_vFree.empty()) {
            return std::make_unique<CFeatureMatrix>();
        }
        std::unique_ptr<CFeatureMatrix> pBlock = std::move(m_vFree.back());
        m_vFree.pop_back();
        return pBlock;
    }
    void Give(std::unique_ptr<CFeatureMatrix> pBlock)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_vFree.push_back(std::move(pBlock));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<CFeatureMatrix>> m_vFree;
};

CFeatureBlockPool& FeatureBlocks()
{
    static CFeatureBlockPool pool;
    return pool;
}

} // namespace

namespace {

CSitePredictor LoadToolSitePredictor(const std::string& strModelPath)
{
    try {
        return CSitePredictor::FromFile(strModelPath);
    } catch (const CError& error) {
        throw CDetectabilityError(std::string("The cleavage predictor failed: ") + error.what());
    }
}

} // namespace

CLoadedSitePredictor::CLoadedSitePredictor(const std::string& strModelPath)
    : m_predictor(LoadToolSitePredictor(strModelPath))
{}

void ModelLengthRange(const CDetectabilityModel& model, int& iMinLength, int& iMaxLength, const std::string& strModelPath)
{
    // Every refusal names the model's file: a user passes several models around.
    const std::string strWhere = strModelPath.empty() ? "" : strModelPath + ": ";
    try {
        iMinLength = IntAttribute(model, "min_peptide_length");
        iMaxLength = IntAttribute(model, "max_peptide_length");
    } catch (const CError& error) {
        throw CDetectabilityError(strWhere + error.what());
    }
    // The range comes from the identified peptides of the training runs: a few residues to some dozens.
    if (iMinLength < 1 || iMaxLength < iMinLength || iMaxLength > kLongestModelPeptide) {
        throw CDetectabilityError(strWhere + "The model's peptide length range " + std::to_string(iMinLength) + " to " +
                                  std::to_string(iMaxLength) + " is not a range of peptide lengths (from 1 up to " +
                                  std::to_string(kLongestModelPeptide) + ", the shortest first).");
    }
}

std::vector<double> ScoreDigestedPeptides(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins,
                                          const std::string& strCleavageModelPath, const CFeatureCalculator& calculator,
                                          const CDetectabilityModel& model, int iThreads, CRunReporter& reporter)
{
    if (vPeptides.empty()) {
        return {};
    }
    const CLoadedSitePredictor sitePredictor(strCleavageModelPath);
    return ScoreDigestedPeptides(vPeptides, vProteins, sitePredictor, calculator, model, iThreads, reporter);
}

std::vector<double> ScoreDigestedPeptides(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins,
                                          const CLoadedSitePredictor& sitePredictor,
                                          const CFeatureCalculator& calculator, const CDetectabilityModel& model,
                                          int iThreads, CRunReporter& reporter)
{
    std::vector<double> vScores;
    if (vPeptides.empty()) {
        return vScores;
    }
    vScores.resize(vPeptides.size());
    const std::vector<unsigned char>* pRead = model.ReadColumns().empty() ? nullptr : &model.ReadColumns();
    const std::vector<std::vector<float>>* pSplits =
        model.SplitValues().size() == CFeatureMatrix::kColumnNum ? &model.SplitValues() : nullptr;
    // Each worker scores the blocks it computed (the model scores a row the same whatever rows it
    // comes with); only the messages wait for their turn.
    const auto fnCompute = [&](CRowBlock& block) {
        CCleavageFeatureMatrix samples;
        std::vector<double> vProbabilities;
        PredictBlockCleavage(sitePredictor.Predictor(), vPeptides, block.m_iBegin, block.m_iEnd, vProteins, samples, vProbabilities);
        std::unique_ptr<CFeatureMatrix> pRows = FeatureBlocks().Take();
        pRows->m_vValues.resize((block.m_iEnd - block.m_iBegin) * CFeatureMatrix::kColumnNum);
        CalculateRows(vPeptides, block.m_iBegin, block.m_iEnd, vProteins, calculator, pRows->m_vValues.data(),
                      block.m_messages, pRead, pSplits);
        const std::vector<double> vBlockScores = model.Predict(*pRows);
        FeatureBlocks().Give(std::move(pRows));
        std::copy(vBlockScores.begin(), vBlockScores.end(), vScores.begin() + static_cast<std::ptrdiff_t>(block.m_iBegin));
    };
    RunOrderedBlocks(vPeptides.size(), kScoreBlockPeptides, iThreads, fnCompute,
                     [&](CRowBlock& block) { block.m_messages.Emit(reporter); });
    return vScores;
}

CFeatureMatrix DigestedPeptideRows(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins,
                                   const std::string& strCleavageModelPath, const CFeatureCalculator& calculator,
                                   int iThreads, CRunReporter& reporter)
{
    CFeatureMatrix rows;
    if (vPeptides.empty()) {
        return rows;
    }
    const CLoadedSitePredictor sitePredictor(strCleavageModelPath);
    // Each block computes its rows in their place in the table (each writes only its own peptides
    // and rows); its messages go to the reporter in block order.
    rows.m_vValues.resize(vPeptides.size() * CFeatureMatrix::kColumnNum);
    const auto fnCompute = [&](CRowBlock& block) {
        CCleavageFeatureMatrix samples;
        std::vector<double> vProbabilities;
        PredictBlockCleavage(sitePredictor.Predictor(), vPeptides, block.m_iBegin, block.m_iEnd, vProteins, samples, vProbabilities);
        CalculateRows(vPeptides, block.m_iBegin, block.m_iEnd, vProteins, calculator,
                      rows.m_vValues.data() + block.m_iBegin * CFeatureMatrix::kColumnNum, block.m_messages);
    };
    RunOrderedBlocks(vPeptides.size(), kBlockPeptides, iThreads, fnCompute,
                     [&](CRowBlock& block) { block.m_messages.Emit(reporter); });
    return rows;
}

namespace {

// Which protein owns each digested sequence: the first of the list that produces it, as the whole
// digestion decides. Built over every protein without keeping a record or a string per peptide: one
// digestion of the list gives the hash of each produced sequence (eight bytes a peptide, kept in
// protein order, and a sorted copy for a moment), then only the sequences whose hash more than one
// protein gave (isoforms, paralogs and the rare equal hash) are looked up, each as a view into its
// first protein's sequence; only the proteins that produce one of them are digested again.
class CSequenceOwners {
public:
    void Build(const CEnzyme& enzyme, const std::vector<CProtein>& vProteins, int iThreads)
    {
        // The passes together digest the whole list as the run would: the step's progress.
        CProgress progress("In silico digestion", "proteins", vProteins.size());
        const size_t iBlockNum = (vProteins.size() + kOwnerBlockProteins - 1) / kOwnerBlockProteins;
        // The hashes of each block's pieces, protein after protein, and each protein's count of pieces.
        std::vector<std::vector<uint64_t>> vBlockHashes(iBlockNum);
        std::vector<uint32_t> vCounts(vProteins.size(), 0);
        RunOrderedBlocks(
            vProteins.size(), kOwnerBlockProteins, iThreads,
            [&](CRowBlock& block) {
                std::vector<std::pair<size_t, size_t>> vSpans;
                std::vector<uint64_t> vHashes;
                std::vector<uint64_t>& vBlock = vBlockHashes[block.m_iBegin / kOwnerBlockProteins];
                for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
                    if (!vProteins[i].m_bSelected) {
                        enzyme.DigestSpans(vProteins[i].m_strSequence, vSpans, vHashes);
                        vCounts[i] = static_cast<uint32_t>(vHashes.size());
                        vBlock.insert(vBlock.end(), vHashes.begin(), vHashes.end());
                    }
                }
            },
            [](CRowBlock&) {});
        FindSharedHashes(vBlockHashes, iThreads);
        // Most pieces are held by one protein: a bit per hash class turns them away before the search.
        m_vSharedBits.assign(kSharedBitNum / 64, 0);
        for (const uint64_t iHash : m_vSharedHashes) {
            m_vSharedBits[(iHash % kSharedBitNum) / 64] |= uint64_t{1} << (iHash % 64);
        }
        // The first owner of each of those sequences, in protein order: a protein none of whose hashes
        // is shared has nothing to add and is not digested again.
        m_mapFirst.clear();
        std::vector<std::vector<std::string_view>> vBlockShared(iBlockNum);
        std::vector<std::vector<uint32_t>> vBlockOwners(iBlockNum);
        RunOrderedBlocks(
            vProteins.size(), kOwnerBlockProteins, iThreads,
            [&](CRowBlock& block) {
                std::vector<std::pair<size_t, size_t>> vSpans;
                std::vector<uint64_t> vHashes;
                const size_t iBlock = block.m_iBegin / kOwnerBlockProteins;
                const std::vector<uint64_t>& vBlock = vBlockHashes[iBlock];
                std::vector<std::string_view>& vShared = vBlockShared[iBlock];
                std::vector<uint32_t>& vOwners = vBlockOwners[iBlock];
                size_t iNext = 0;
                for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
                    const size_t iFirst = iNext;
                    iNext += vCounts[i];
                    bool bAny = false;
                    for (size_t j = iFirst; j < iNext && !bAny; ++j) {
                        bAny = IsShared(vBlock[j]);
                    }
                    if (!bAny) {
                        continue;
                    }
                    const std::string_view strProtein = vProteins[i].m_strSequence;
                    enzyme.DigestSpans(strProtein, vSpans, vHashes);
                    for (size_t j = 0; j < vSpans.size(); ++j) {
                        if (IsShared(vHashes[j])) {
                            vShared.push_back(strProtein.substr(vSpans[j].first, vSpans[j].second));
                            vOwners.push_back(static_cast<uint32_t>(i));
                        }
                    }
                }
            },
            [&](CRowBlock& block) {
                const size_t iBlock = block.m_iBegin / kOwnerBlockProteins;
                std::vector<std::string_view>& vShared = vBlockShared[iBlock];
                std::vector<uint32_t>& vOwners = vBlockOwners[iBlock];
                for (size_t j = 0; j < vShared.size(); ++j) {
                    m_mapFirst.try_emplace(vShared[j], vOwners[j]);
                }
                std::vector<std::string_view>().swap(vShared);
                std::vector<uint32_t>().swap(vOwners);
                std::vector<uint64_t>().swap(vBlockHashes[iBlock]);
                progress.Advance(block.m_iEnd - block.m_iBegin);
            });
        progress.Finish();
    }

    // Whether protein iProtein is the first of the list to produce strSequence, one of its pieces.
    bool Owns(size_t iProtein, std::string_view strSequence) const
    {
        if (!IsShared(PeptideHash(strSequence))) {
            return true;
        }
        const auto it = m_mapFirst.find(strSequence);
        return it == m_mapFirst.end() || it->second == iProtein;
    }

private:
    static constexpr size_t kOwnerBlockProteins = 64;
    // Bits of the filter of shared hashes (2 MB).
    static constexpr size_t kSharedBitNum = size_t{1} << 24;
    // Buckets of the sort of all hashes, by their top bits: each bucket is sorted in cache.
    static constexpr unsigned kBucketBits = 12;

    // A protein produces each sequence once, so a hash found twice came from two proteins (or from
    // two sequences with one hash): those hashes, sorted, into m_vSharedHashes. The hashes are
    // dealt into buckets by their top bits and each bucket sorted on its own.
    void FindSharedHashes(const std::vector<std::vector<uint64_t>>& vBlockHashes, int iThreads)
    {
        constexpr size_t kBucketNum = size_t{1} << kBucketBits;
        const auto Bucket = [](uint64_t iHash) { return static_cast<size_t>(iHash >> (64 - kBucketBits)); };
        std::vector<size_t> vBucketStart(kBucketNum + 1, 0);
        for (const std::vector<uint64_t>& vBlock : vBlockHashes) {
            for (const uint64_t iHash : vBlock) {
                ++vBucketStart[Bucket(iHash) + 1];
            }
        }
        for (size_t k = 0; k < kBucketNum; ++k) {
            vBucketStart[k + 1] += vBucketStart[k];
        }
        std::vector<uint64_t> vSorted(vBucketStart.back());
        std::vector<size_t> vFill(vBucketStart.begin(), vBucketStart.end() - 1);
        for (const std::vector<uint64_t>& vBlock : vBlockHashes) {
            for (const uint64_t iHash : vBlock) {
                vSorted[vFill[Bucket(iHash)]++] = iHash;
            }
        }
        std::vector<size_t>().swap(vFill);
        // Each bucket's repeated hashes, found by the thread that sorted it, gathered in bucket order.
        constexpr size_t kBucketsPerBlock = 64;
        std::vector<std::vector<uint64_t>> vBlockShared(kBucketNum / kBucketsPerBlock);
        m_vSharedHashes.clear();
        RunOrderedBlocks(
            kBucketNum, kBucketsPerBlock, iThreads,
            [&](CRowBlock& block) {
                std::vector<uint64_t>& vShared = vBlockShared[block.m_iBegin / kBucketsPerBlock];
                for (size_t k = block.m_iBegin; k < block.m_iEnd; ++k) {
                    const auto itBegin = vSorted.begin() + static_cast<std::ptrdiff_t>(vBucketStart[k]);
                    const auto itEnd = vSorted.begin() + static_cast<std::ptrdiff_t>(vBucketStart[k + 1]);
                    std::sort(itBegin, itEnd);
                    for (auto it = itBegin; it != itEnd && it + 1 != itEnd; ++it) {
                        if (it[1] == it[0] && (vShared.empty() || vShared.back() != it[0])) {
                            vShared.push_back(it[0]);
                        }
                    }
                }
            },
            [&](CRowBlock& block) {
                std::vector<uint64_t>& vShared = vBlockShared[block.m_iBegin / kBucketsPerBlock];
                m_vSharedHashes.insert(m_vSharedHashes.end(), vShared.begin(), vShared.end());
                std::vector<uint64_t>().swap(vShared);
            });
        m_vSharedHashes.shrink_to_fit();
    }

    bool IsShared(uint64_t iHash) const
    {
        if ((m_vSharedBits[(iHash % kSharedBitNum) / 64] & (uint64_t{1} << (iHash % 64))) == 0) {
            return false;
        }
        return std::binary_search(m_vSharedHashes.begin(), m_vSharedHashes.end(), iHash);
    }

    std::vector<uint64_t> m_vSharedHashes;
    std::vector<uint64_t> m_vSharedBits;
    std::unordered_map<std::string_view, uint32_t> m_mapFirst;
};

// Proteins digested, scored and written at a time: a few thousand peptides per thread, and at most
// a quarter of a million peptide records (some 130 MB) however many threads there are.
size_t ProteinBlockSize(int iThreads)
{
    return std::min<size_t>(static_cast<size_t>(std::max(iThreads, 1)) * 128 + 256, 2048);
}

// The ranked peptides of one block of proteins, digested as part of the whole list (owners decide
// which protein a shared sequence is ranked for).
std::vector<CScoredPeptide> ScoreProteinBlock(const std::vector<CProtein>& vProteins, size_t iBegin, size_t iEnd,
                                              const CEnzyme& enzyme, const CSequenceOwners& owners,
                                              const std::string& strCleavageModelPath,
                                              const CFeatureCalculator& calculator, const CDetectabilityModel& model,
                                              int iThreads, CRunReporter& reporter)
{
    const std::vector<CProtein> vBlock(vProteins.begin() + static_cast<std::ptrdiff_t>(iBegin),
                                       vProteins.begin() + static_cast<std::ptrdiff_t>(iEnd));
    std::vector<CPeptide> vPeptides;
    DigestProteins(enzyme, vPeptides, vBlock, iThreads, false);
    // The digestion keeps a protein without any K or R whole, whatever its length; a ranked peptide
    // lies in the model's range. A sequence an earlier block's protein produced is ranked there.
    std::erase_if(vPeptides, [&](const CPeptide& peptide) {
        const long long iLength = static_cast<long long>(peptide.m_strSequence.size());
        return iLength < enzyme.m_iMinLength || iLength > enzyme.m_iMaxLength ||
               !owners.Owns(iBegin + static_cast<size_t>(peptide.m_iProteinIndex), peptide.m_strSequence);
    });
    if (vPeptides.empty()) {
        return {};
    }
    const std::vector<double> vScores =
        ScoreDigestedPeptides(vPeptides, vBlock, strCleavageModelPath, calculator, model, iThreads, reporter);

    // The digestion lists each protein's peptides together, in protein order.
    std::vector<CScoredPeptide> vScored(vPeptides.size());
    for (size_t i = 0; i < vPeptides.size(); ++i) {
        CPeptide& peptide = vPeptides[i];
        CScoredPeptide& scored = vScored[i];
        const std::string& strProtein = vBlock[static_cast<size_t>(peptide.m_iProteinIndex)].m_strSequence;
        scored.m_iStart = FirstOccurrenceOf(peptide, strProtein) + 1;
        scored.m_iEnd = scored.m_iStart + peptide.m_strSequence.size() - 1;
        scored.m_strProtein = std::move(peptide.m_strProteinName);
        scored.m_strPeptide = std::move(peptide.m_strSequence);
        scored.m_dCleavageProbability = peptide.m_dCleavagePro;
        scored.m_dScore = vScores[i];
    }
    // Each protein's peptides, next to each other, put in the order of their ranks.
    std::vector<int> vProteinOf(vPeptides.size());
    for (size_t i = 0; i < vPeptides.size(); ++i) {
        vProteinOf[i] = vPeptides[i].m_iProteinIndex;
    }
    std::vector<CPeptide>().swap(vPeptides);
    const std::vector<int> vRanks = RanksWithinKeys(vProteinOf, vScores);
    std::vector<CScoredPeptide> vRanked(vScored.size());
    size_t iProteinBegin = 0;
    for (size_t i = 0; i < vScored.size(); ++i) {
        if (i > 0 && vProteinOf[i] != vProteinOf[i - 1]) {
            iProteinBegin = i;
        }
        vScored[i].m_iRank = vRanks[i];
        vRanked[iProteinBegin + static_cast<size_t>(vRanks[i]) - 1] = std::move(vScored[i]);
    }
    return vRanked;
}

} // namespace

size_t ScoreProteins(const std::vector<CProtein>& vProteins, int iMinLength, int iMaxLength,
                     const std::string& strCleavageModelPath, const CFeatureCalculator& calculator,
                     const CDetectabilityModel& model, int iThreads, CRunReporter& reporter,
                     const ScoredBlockFn& fnTake)
{
    CEnzyme enzyme;
    enzyme.m_iMinLength = iMinLength;
    enzyme.m_iMaxLength = iMaxLength;
    CSequenceOwners owners;
    owners.Build(enzyme, vProteins, iThreads);
    // Whether any peptide lies in the range is known before the first block: nothing is handed on
    // for a list without one.
    bool bAnyInRange = false;
    std::vector<std::pair<size_t, size_t>> vSpans;
    for (size_t i = 0; i < vProteins.size() && !bAnyInRange; ++i) {
        if (vProteins[i].m_bSelected) {
            continue;
        }
        enzyme.DigestSpans(vProteins[i].m_strSequence, vSpans);
        for (const auto& span : vSpans) {
            const long long iLength = static_cast<long long>(span.second);
            bAnyInRange = bAnyInRange || (iLength >= iMinLength && iLength <= iMaxLength);
        }
    }
    if (!bAnyInRange) {
        return 0;
    }
    size_t iScored = 0;
    const size_t iBlock = ProteinBlockSize(iThreads);
    for (size_t iBegin = 0; iBegin < vProteins.size(); iBegin += iBlock) {
        const size_t iEnd = std::min(vProteins.size(), iBegin + iBlock);
        const std::vector<CScoredPeptide> vRanked = ScoreProteinBlock(
            vProteins, iBegin, iEnd, enzyme, owners, strCleavageModelPath, calculator, model, iThreads, reporter);
        iScored += vRanked.size();
        fnTake(vRanked);
    }
    return iScored;
}

std::string PredictionTableHeader(const CCalibrationMap* pCalibration)
{
    const bool bProbability = pCalibration != nullptr && !pCalibration->Empty();
    return bProbability ? "Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\tProbability\n"
                        : "Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\n";
}

std::string FormatPredictionTable(const std::vector<CScoredPeptide>& vPeptides, int iTop,
                                  const CCalibrationMap* pCalibration)
{
    return PredictionTableHeader(pCalibration) + FormatPredictionRows(vPeptides, iTop, pCalibration);
}

std::string FormatPredictionRows(const std::vector<CScoredPeptide>& vPeptides, int iTop,
                                 const CCalibrationMap* pCalibration)
{
    const bool bProbability = pCalibration != nullptr && !pCalibration->Empty();
    std::string strText;
    for (const CScoredPeptide& peptide : vPeptides) {
        if (iTop > 0 && peptide.m_iRank > iTop) {
            continue;
        }
        strText += peptide.m_strProtein;
        strText += '\t';
        strText += peptide.m_strPeptide;
        strText += '\t';
        AppendInt(strText, static_cast<long long>(peptide.m_iStart));
        strText += '\t';
        AppendInt(strText, static_cast<long long>(peptide.m_iEnd));
        strText += '\t';
        AppendDouble(strText, peptide.m_dCleavageProbability);
        strText += '\t';
        AppendDouble(strText, peptide.m_dScore);
        strText += '\t';
        AppendInt(strText, peptide.m_iRank);
        if (bProbability) {
            strText += '\t';
            AppendDouble(strText, pCalibration->Probability(peptide.m_dScore));
        }
        strText += '\n';
    }
    return strText;
}

// Every entry of the FASTA file, read once and checked whole before it is parsed.
std::vector<CProtein> ReadFastaProteins(const std::string& strPath, const std::string& strGivenRule, CRunReporter& reporter,
                                        const std::vector<std::string>& vAccessions)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CDetectabilityError(CannotOpenText(strPath) + InputFileProblem(strPath));
    }
    std::ostringstream oss;
    oss << ifs.rdbuf();
    const std::string strText = oss.str();

    std::string strRule = strGivenRule;
    if (strRule.empty()) {
        std::istringstream issHeaders(strText);
        const CIdentifierChoice choice = ChooseIdentifierRule(issHeaders, vAccessions);
        strRule = choice.m_strRule;
        reporter.Diagnostic(strPath + ": " + choice.Describe() + "\n");
    }
    CIdentifierRule rule;
    if (!rule.Compile(strRule)) {
        throw CDetectabilityError("The identifier rule " + strRule + " is not a valid regular expression.");
    }
    // Group 1 is the identifier: a rule without it would give every protein the same empty name.
    if (rule.CaptureGroupNum() < 1) {
        throw CDetectabilityError("The identifier rule " + strRule +
                                  " has no capture group: its group 1 must give the protein identifier of a header.");
    }
    // Checked whole before any work: a wrong file stops here with its place named.
    CFastaCheck check;
    std::string strError;
    if (!CheckFastaText(strText, strPath, rule, check, strError)) {
        throw CDetectabilityError(strError);
    }
    for (const std::string& strWarning : check.m_vWarnings) {
        reporter.Diagnostic("Warning:\t" + strWarning + "\n");
    }
    std::vector<CProtein> vProteins;
    std::istringstream issEntries(strText);
    ReadEveryFastaEntry(rule, issEntries, strPath, vProteins, reporter);
    UpperCaseSequences(vProteins);
    // Decoy entries (a target-decoy database) are no proteins to rank or to share peptides with.
    const size_t iBefore = vProteins.size();
    std::erase_if(vProteins,
                  [](const CProtein& protein) { return HeaderStartsWithAny(protein.m_strHeader, DefaultDecoyPrefixes()); });
    if (vProteins.size() < iBefore) {
        reporter.Diagnostic("Note:\t" + strPath + ": " + std::to_string(iBefore - vProteins.size()) +
                            " decoy entries (DECOY_, rev_, REV__, XXX_) left out\n");
    }
    // An entry repeated exactly is ranked once, under its first place.
    std::unordered_set<std::string> setSeen;
    std::erase_if(vProteins, [&](const CProtein& protein) { return !setSeen.insert(protein.m_strProteinName).second; });
    return vProteins;
}

CCalibrationMap CalibrationForDigestShare(const CCalibrationMap& map, double dShare, const std::vector<CProtein>& vProteins,
                                          int iMinLength, int iMaxLength, const std::string& strCleavageModelPath,
                                          const CFeatureCalculator& calculator, const CDetectabilityModel& model,
                                          int iThreads, std::string& strNote)
{
    strNote.clear();
    std::vector<double> vAllScores;
    CNullReporter quiet;
    ScoreProteins(vProteins, iMinLength, iMaxLength, strCleavageModelPath, calculator, model, iThreads, quiet,
                  [&](const std::vector<CScoredPeptide>& vRanked) {
                      for (const CScoredPeptide& peptide : vRanked) {
                          vAllScores.push_back(peptide.m_dScore);
                      }
                  });
    if (vAllScores.empty()) {
        return map;
    }
    return CalibrationForShare(map, vAllScores, dShare, strNote);
}
