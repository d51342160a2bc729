// Rows computed by worker threads and written in order: the block pipeline itself, and the three
// row writers (detectability test set and training data, cleavage test set) giving the same files,
// console and log with one thread as with several, on lists long enough for many blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "cleavage/CleavagePrediction.h"
#include "cleavage/CleavagePredictor.h"
#include "cleavage/PeptideLocation.h"
#include "common/BlockPipeline.h"
#include "common/Error.h"
#include "common/RunReporter.h"
#include "detectability/DetectabilityPredictor.h"
#include "results/CleavageFiles.h"
#include "tests/RecordBuilders.h"
#include "tests/StreamedTables.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Blocks finish out of order on purpose: a block's compute time depends on its index, so with
// several workers later blocks often overtake earlier ones.
void UnevenDelay(size_t iBlock)
{
    std::this_thread::sleep_for(std::chrono::microseconds((iBlock * 7919) % 5 * 300));
}

} // namespace

TEST(BlockPipeline, WritesEveryItemOnceInOrderWithItsMessages)
{
    struct Case {
        size_t iItemNum;
        size_t iBlockSize;
        int iThreadNum;
    };
    const Case aCases[] = {
        {0, 4, 3},   {1, 4, 3},   {4, 4, 2},   {5, 4, 2}, // empty, one item, one full block, a short last block
        {103, 4, 1}, {103, 4, 2}, {103, 4, 3}, {103, 1, 8}, {103, 200, 3}, {103, 0, 2},
    };
    for (const Case& c : aCases) {
        std::atomic<int> iInFlight{0};
        std::atomic<int> iMostInFlight{0};
        const auto fnCompute = [&](CRowBlock& block) {
            const int iNow = ++iInFlight;
            int iMost = iMostInFlight.load();
            while (iNow > iMost && !iMostInFlight.compare_exchange_weak(iMost, iNow)) {
            }
            UnevenDelay(block.m_iBegin);
            for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
                block.m_strText += std::to_string(i) + ",";
                if (i % 10 == 3) {
                    block.m_messages.Console("item " + std::to_string(i) + "\n");
                }
                ++block.m_iCount;
            }
        };
        std::string strText;
        long long iCount = 0;
        CCapture capture;
        const auto fnWrite = [&](CRowBlock& block) {
            --iInFlight;
            {
                CConsoleLogReporter console;
                block.m_messages.Emit(console);
            }
            strText += block.m_strText;
            iCount += block.m_iCount;
        };
        RunOrderedBlocks(c.iItemNum, c.iBlockSize, c.iThreadNum, fnCompute, fnWrite);

        std::string strExpectedText;
        std::string strExpectedConsole;
        for (size_t i = 0; i < c.iItemNum; ++i) {
            strExpectedText += std::to_string(i) + ",";
            if (i % 10 == 3) {
                strExpectedConsole += "item " + std::to_string(i) + "\n";
            }
        }
        const std::string strCase = std::to_string(c.iItemNum) + " items, blocks of " + std::to_string(c.iBlockSize) + ", " +
                                    std::to_string(c.iThreadNum) + " threads";
        EXPECT_EQ(strText, strExpectedText) << strCase;
        EXPECT_EQ(iCount, static_cast<long long>(c.iItemNum)) << strCase;
        EXPECT_EQ(capture.Console(), strExpectedConsole) << strCase;
        // Two blocks per worker at most are computed ahead of the writer.
        EXPECT_LE(iMostInFlight.load(), 2 * std::max(c.iThreadNum, 1)) << strCase;
    }
}

TEST(BlockPipeline, AFailureReachesTheCallerAfterTheBlocksBeforeIt)
{
    for (const int iThreadNum : {1, 2, 3}) {
        std::string strText;
        const auto fnCompute = [&](CRowBlock& block) {
            UnevenDelay(block.m_iBegin);
            if (block.m_iBegin == 40) {
                throw std::runtime_error("block at 40");
            }
            block.m_strText = std::to_string(block.m_iBegin) + ",";
        };
        const auto fnWrite = [&](CRowBlock& block) { strText += block.m_strText; };
        try {
            RunOrderedBlocks(100, 10, iThreadNum, fnCompute, fnWrite);
            ADD_FAILURE() << "no exception with " << iThreadNum << " threads";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "block at 40");
        }
        EXPECT_EQ(strText, "0,10,20,30,") << iThreadNum << " threads";
    }

    // A writer that fails stops the workers; the call returns with its exception, not a hang.
    int iWritten = 0;
    EXPECT_THROW(RunOrderedBlocks(
                     1000, 1, 3, [](CRowBlock&) {},
                     [&](CRowBlock&) {
                         if (++iWritten == 5) {
                             throw std::runtime_error("disk");
                         }
                     }),
                 std::runtime_error);
    EXPECT_EQ(iWritten, 5);
}

TEST(BlockPipeline, AToolInputErrorLeavesItsBlockUnwritten)
{
    // A tool's input error (a detectability table that does not read) is no run error with lines
    // before it to keep: the blocks before the failing one are written, the failing block is not,
    // and the error reaches the caller with its reason.
    const struct {
        int iThreadNum;
        size_t iBlockSize;
        size_t iWrittenNum; // the items of the whole blocks before the one holding item 47
    } aCases[] = {{1, 10, 40}, {2, 10, 40}, {3, 10, 40}, {3, 1, 47}, {4, 100, 0}};
    for (const auto& c : aCases) {
        const std::string strCase = std::to_string(c.iThreadNum) + " threads, blocks of " + std::to_string(c.iBlockSize);
        std::string strText;
        const auto fnCompute = [&](CRowBlock& block) {
            UnevenDelay(block.m_iBegin);
            for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
                if (i == 47) {
                    throw CError::ToolInput("row 47 holds 3 values");
                }
                block.m_strText += std::to_string(i) + ",";
            }
        };
        const auto fnWrite = [&](CRowBlock& block) { strText += block.m_strText; };
        std::string strExpectedText;
        for (size_t i = 0; i < c.iWrittenNum; ++i) {
            strExpectedText += std::to_string(i) + ",";
        }
        try {
            RunOrderedBlocks(100, c.iBlockSize, c.iThreadNum, fnCompute, fnWrite);
            ADD_FAILURE() << "no error with " << strCase;
        } catch (const CError& error) {
            EXPECT_STREQ(error.what(), "row 47 holds 3 values") << strCase;
            EXPECT_EQ(error.Status(), EExitStatus::InputError) << strCase;
        }
        EXPECT_EQ(strText, strExpectedText) << strCase;
    }
}

TEST(BlockPipeline, AnErrorThatEndsTheRunComesAfterTheItemsBeforeIt)
{
    // Item 47 of 100 ends the run. Whatever thread computes its block, the lines and messages of the
    // items before it (those of its own block too) are written first, and the error reaches the
    // calling thread with its text and status intact.
    const struct {
        int iThreadNum;
        size_t iBlockSize;
    } aCases[] = {{1, 10}, {2, 10}, {3, 10}, {3, 1}, {4, 100}};
    for (const auto& c : aCases) {
        const std::string strCase = std::to_string(c.iThreadNum) + " threads, blocks of " + std::to_string(c.iBlockSize);
        std::string strText;
        CCapture capture;
        const auto fnCompute = [&](CRowBlock& block) {
            UnevenDelay(block.m_iBegin);
            for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
                if (i == 47) {
                    throw CError("Error:\tItem 47 cannot be read.\n", "Error:\tItem 47 (log).\n", EExitStatus::Stopped);
                }
                block.m_strText += std::to_string(i) + ",";
                if (i % 20 == 5) {
                    block.m_messages.Console("note " + std::to_string(i) + "\n");
                }
            }
        };
        const auto fnWrite = [&](CRowBlock& block) {
            {
                CConsoleLogReporter console;
                block.m_messages.Emit(console);
            }
            strText += block.m_strText;
        };
        std::string strExpectedText;
        for (size_t i = 0; i < 47; ++i) {
            strExpectedText += std::to_string(i) + ",";
        }
        try {
            RunOrderedBlocks(100, c.iBlockSize, c.iThreadNum, fnCompute, fnWrite);
            ADD_FAILURE() << "no error with " << strCase;
        } catch (const CError& error) {
            EXPECT_EQ(error.ConsoleText(), "Error:\tItem 47 cannot be read.\n") << strCase;
            EXPECT_EQ(error.LogText(), "Error:\tItem 47 (log).\n") << strCase;
            EXPECT_EQ(error.Status(), EExitStatus::Stopped) << strCase;
        }
        EXPECT_EQ(strText, strExpectedText) << strCase;
        EXPECT_EQ(capture.Console(), "note 5\nnote 25\nnote 45\n") << strCase;
    }
}

TEST(BlockPipeline, AvailableCoresAreAtLeastOne)
{
    EXPECT_GE(AvailableCoreNum(), 1);
}

namespace {

// A protein of n residues drawn from a fixed generator, with K and R about one residue in eight.
std::string SyntheticProtein(size_t iLength, unsigned uSeed)
{
    static const char kResidues[] = "ACDEFGHIKLMNPQRSTVWYKR";
    std::string strSequence = "M";
    unsigned uState = uSeed;
    while (strSequence.size() < iLength) {
        uState = uState * 1103515245u + 12345u;
        strSequence += kResidues[(uState >> 16) % (sizeof(kResidues) - 1)];
    }
    return strSequence;
}

// Proteins P0..P3 and, for each, every peptide that starts at a position and has 6 to 12 residues,
// about 4,000 peptides in all: many blocks of rows. Every 97th peptide names an unknown protein and
// every 131st is not in its protein, so messages come from many blocks.
struct CLongDigest {
    std::vector<CProtein> m_vProteins;
    std::vector<CPeptide> m_vPeptides;

    CLongDigest()
    {
        for (unsigned p = 0; p < 4; ++p) {
            m_vProteins.push_back(MakeProtein("P" + std::to_string(p), SyntheticProtein(150, p + 1)));
        }
        for (size_t p = 0; p < m_vProteins.size(); ++p) {
            const std::string& strSequence = m_vProteins[p].m_strSequence;
            for (size_t s = 0; s + 6 <= strSequence.size(); ++s) {
                for (size_t n = 6; n <= 12 && s + n <= strSequence.size(); ++n) {
                    CPeptide peptide = MakePeptide(strSequence.substr(s, n), m_vProteins[p].m_strProteinName,
                                                   static_cast<double>(s % 10) / 8.0);
                    peptide.m_iProteinIndex = static_cast<int>(p);
                    peptide.m_cNextResidue = s + n < strSequence.size() ? strSequence[s + n] : ' ';
                    peptide.m_bIdentified = (s + n) % 5 == 0;
                    const size_t k = m_vPeptides.size();
                    if (k % 97 == 50) {
                        peptide.m_strProteinName = "UNKNOWN" + std::to_string(k);
                    }
                    if (k % 131 == 70) {
                        peptide.m_strSequence = "WWWWWWWWK";
                    }
                    m_vPeptides.push_back(peptide);
                }
            }
        }
    }
};

// What one call wrote: the file, the console and the log.
struct COutputs {
    std::string m_strFile;
    std::string m_strConsole;
    std::string m_strLog;
    int m_iStatus = kNoEnd;
};

void ExpectSameOutputs(const COutputs& one, const COutputs& many, int iThreadNum)
{
    EXPECT_EQ(many.m_iStatus, one.m_iStatus) << iThreadNum << " threads";
    EXPECT_TRUE(many.m_strFile == one.m_strFile) << iThreadNum << " threads: the file differs";
    EXPECT_EQ(many.m_strConsole, one.m_strConsole) << iThreadNum << " threads";
    EXPECT_EQ(many.m_strLog, one.m_strLog) << iThreadNum << " threads";
}

// The working directory holds the amino-acid index that the feature calculator reads.
class CFeatureDir {
public:
    CFeatureDir() : m_inDirectory(m_dir.Str()) { fs::copy_file(SourcePath("data/aaindex.ini"), m_dir.File("aaindex.ini")); }
    std::string File(const std::string& strName) const { return m_dir.File(strName); }
    std::string Str() const { return m_dir.Str(); }

private:
    CTempDir m_dir;
    CInDirectory m_inDirectory;
};

} // namespace

TEST(ThreadedRows, DetectabilityTestSetIsTheSameForAnyThreadCount)
{
    const CLongDigest digest;
    CFeatureDir dir;
    const auto fnRun = [&](int iThreadNum) {
        CDetectabilityPredictor predictor;
        predictor.m_iFeatureNum = kDetectabilityRowValueNum;
        predictor.m_iThreadNum = iThreadNum;
        const std::string strPath = dir.File("test" + std::to_string(iThreadNum) + ".txt");
        CCapture capture;
        CConsoleLogReporter reporter;
        COutputs outputs;
        outputs.m_iStatus =
            StatusOf([&] { WriteDetectabilityTestSet(predictor, strPath, digest.m_vPeptides, digest.m_vProteins, reporter); });
        outputs.m_strFile = ReadFile(strPath);
        // The path is part of the first message; the rest must match line for line.
        outputs.m_strConsole = capture.Console().substr(capture.Console().find('\n'));
        outputs.m_strLog = capture.Log().substr(capture.Log().find('\n'));
        return outputs;
    };
    const COutputs one = fnRun(1);
    // The fixture's own counts: every message kind occurs, in many blocks.
    size_t iRows = 0;
    for (const char c : one.m_strFile) {
        iRows += c == '\n' ? 1 : 0;
    }
    const size_t iUnknown = (digest.m_vPeptides.size() + 46) / 97;
    EXPECT_EQ(iRows, digest.m_vPeptides.size() - iUnknown);
    EXPECT_GT(digest.m_vPeptides.size(), 10 * 256u);
    EXPECT_NE(one.m_strConsole.find("Warning:\tCannot find UNKNOWN50 in proteins.\n"), std::string::npos);
    EXPECT_NE(one.m_strConsole.find("Cannot find peptide WWWWWWWWK in protein "), std::string::npos);
    for (const int iThreadNum : {2, 3, 5}) {
        ExpectSameOutputs(one, fnRun(iThreadNum), iThreadNum);
    }
}

TEST(ThreadedRows, DetectabilityTrainingDataIsTheSameForAnyThreadCount)
{
    const CLongDigest digest;
    CFeatureDir dir;
    const auto fnRun = [&](int iThreadNum, std::vector<CPeptide>& vHigh, std::vector<CPeptide>& vLow) {
        CTempDir resultDir;
        CDetectabilityPredictor predictor;
        predictor.m_iFeatureNum = kDetectabilityRowValueNum;
        predictor.m_iThreadNum = iThreadNum;
        predictor.m_Parameters.m_strResultPath = resultDir.Str();
        const size_t iHalf = digest.m_vPeptides.size() / 2;
        vHigh.assign(digest.m_vPeptides.begin(), digest.m_vPeptides.begin() + static_cast<std::ptrdiff_t>(iHalf));
        vLow.assign(digest.m_vPeptides.begin() + static_cast<std::ptrdiff_t>(iHalf), digest.m_vPeptides.end());
        CCapture capture;
        CConsoleLogReporter reporter;
        COutputs outputs;
        outputs.m_iStatus = StatusOf([&] { WriteDetectabilityTrainData(predictor, vHigh, vLow, digest.m_vProteins, reporter); });
        outputs.m_strFile = ReadFile(resultDir.File("DetectabilityTrainData.txt"));
        const auto fnDropPath = [](const std::string& strText) { return strText.substr(0, strText.rfind("Save the")); };
        outputs.m_strConsole = fnDropPath(capture.Console());
        outputs.m_strLog = fnDropPath(capture.Log());
        return outputs;
    };
    std::vector<CPeptide> vHighOne;
    std::vector<CPeptide> vLowOne;
    const COutputs one = fnRun(1, vHighOne, vLowOne);
    EXPECT_NE(one.m_strLog.find("Cannot find peptide "), std::string::npos);
    const size_t iUnknown = (digest.m_vPeptides.size() + 46) / 97;
    EXPECT_EQ(vHighOne.size() + vLowOne.size(), digest.m_vPeptides.size() - iUnknown);
    for (const int iThreadNum : {2, 3}) {
        std::vector<CPeptide> vHigh;
        std::vector<CPeptide> vLow;
        ExpectSameOutputs(one, fnRun(iThreadNum, vHigh, vLow), iThreadNum);
        // The kept peptides, in their order: the lists the later stages read.
        ASSERT_EQ(vHigh.size(), vHighOne.size());
        ASSERT_EQ(vLow.size(), vLowOne.size());
        for (size_t i = 0; i < vHigh.size(); ++i) {
            EXPECT_EQ(vHigh[i].m_strSequence + vHigh[i].m_strProteinName,
                      vHighOne[i].m_strSequence + vHighOne[i].m_strProteinName);
        }
        for (size_t i = 0; i < vLow.size(); ++i) {
            EXPECT_EQ(vLow[i].m_strSequence + vLow[i].m_strProteinName,
                      vLowOne[i].m_strSequence + vLowOne[i].m_strProteinName);
        }
    }
}

TEST(ThreadedRows, CleavageTestSetIsTheSameForAnyThreadCountAndEndsAtTheSamePeptide)
{
    CConsoleLogReporter reporter;
    // Peptides of known proteins, with their inner K and R counted (every 131st miscounted on
    // purpose, which the stage reports); the second case puts a peptide its protein does not hold
    // late in the list, which ends the run after the lines before it.
    CLongDigest digest;
    std::vector<CPeptide> vPeptides;
    for (CPeptide peptide : digest.m_vPeptides) {
        if (peptide.m_strSequence == "WWWWWWWWK") {
            continue;
        }
        CountInnerSites(peptide);
        if (vPeptides.size() % 131 == 7) {
            ++peptide.m_iMCSiteNum;
        }
        vPeptides.push_back(peptide);
    }
    std::vector<CPeptide> vEnding = vPeptides;
    vEnding[3000].m_strSequence = "WWWWWWWWK";

    CTempDir dir;
    for (const std::vector<CPeptide>* pPeptides : {&vPeptides, &vEnding}) {
        const auto fnRun = [&](int iThreadNum) {
            CCleavagePredictor predictor;
            predictor.m_iThreadNum = iThreadNum;
            const std::string strPath = dir.File("CleavageTestSet.txt");
            CCapture capture;
            COutputs outputs;
            outputs.m_iStatus = StatusOf([&] { WriteCleavageTestSet(predictor, strPath, *pPeptides, digest.m_vProteins, reporter); });
            outputs.m_strFile = outputs.m_iStatus == kNoEnd ? ReadFile(strPath) : "";
            outputs.m_strConsole = capture.Console();
            outputs.m_strLog = capture.Log();
            return outputs;
        };
        const COutputs one = fnRun(1);
        // One message per miscounted peptide (index 7 modulo 131) that comes before the end of the run.
        const size_t iLast = pPeptides == &vEnding ? 3000 : pPeptides->size();
        size_t iMessages = 0;
        for (size_t iAt = one.m_strConsole.find("does not have enough"); iAt != std::string::npos;
             iAt = one.m_strConsole.find("does not have enough", iAt + 1)) {
            ++iMessages;
        }
        EXPECT_EQ(iMessages, (iLast + 123) / 131);
        EXPECT_EQ(one.m_iStatus, pPeptides == &vEnding ? 1 : kNoEnd);
        for (const int iThreadNum : {2, 3}) {
            ExpectSameOutputs(one, fnRun(iThreadNum), iThreadNum);
        }
    }
}

TEST(ThreadedRows, CleavageProbabilityFileIsTheSameForAnyThreadCountAndEndsAtTheSamePeptide)
{
    // Peptides with inner sites and probabilities of their own; the second case puts a peptide its
    // protein does not hold late in the list, which ends the run with nothing under the final name.
    CLongDigest digest;
    std::vector<CPeptide> vPeptides;
    for (CPeptide peptide : digest.m_vPeptides) {
        if (peptide.m_strSequence == "WWWWWWWWK") {
            continue;
        }
        CountInnerSites(peptide);
        for (auto& [iPosition, dPro] : peptide.m_mapInnerSitePro) {
            dPro = static_cast<double>(iPosition % 7) / 9.0;
        }
        peptide.m_dLeftSitePro = static_cast<double>(vPeptides.size() % 11) / 13.0;
        vPeptides.push_back(peptide);
    }
    std::vector<CPeptide> vEnding = vPeptides;
    vEnding[3000].m_strSequence = "WWWWWWWWK";

    CTempDir dir;
    for (const std::vector<CPeptide>* pPeptides : {&vPeptides, &vEnding}) {
        const auto fnRun = [&](int iThreadNum) {
            const std::string strPath = dir.File("AllPepCleavagePros.txt");
            fs::remove(strPath);
            CCapture capture;
            COutputs outputs;
            outputs.m_iStatus =
                StatusOf([&] { SaveAllPepCleavagePros(strPath, *pPeptides, digest.m_vProteins, iThreadNum); });
            outputs.m_strFile = fs::exists(strPath) ? ReadFile(strPath) : "(none)";
            outputs.m_strConsole = capture.Console();
            outputs.m_strLog = capture.Log();
            return outputs;
        };
        const COutputs one = fnRun(1);
        if (pPeptides == &vEnding) {
            EXPECT_EQ(one.m_iStatus, 1);
            EXPECT_EQ(one.m_strFile, "(none)");
        } else {
            EXPECT_EQ(one.m_iStatus, kNoEnd);
            // A header and one line per peptide, the first one's sequence leading its line.
            EXPECT_EQ(std::count(one.m_strFile.begin(), one.m_strFile.end(), '\n'),
                      static_cast<std::ptrdiff_t>(pPeptides->size() + 1));
            EXPECT_NE(one.m_strFile.find("\n" + pPeptides->front().m_strSequence + "\tP0\t"), std::string::npos);
        }
        for (const int iThreadNum : {2, 3}) {
            ExpectSameOutputs(one, fnRun(iThreadNum), iThreadNum);
        }
    }
}
