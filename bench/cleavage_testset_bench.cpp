// The cleavage test-set phase on a synthetic human-scale input: 5,000 proteins of 100 to 1,000
// residues (K and R about 11 % of the residues, like real proteomes), none in the training half,
// identified peptide lengths 7 to 43. Times the digestion, the sparse feature matrix and the writing
// of CleavageTestSet.txt, and reports the sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>

#include "cleavage/CleavagePredictor.h"
#include "cleavage/Digestion.h"
#include "cleavage/PeptideNineMers.h"
#include "common/Report.h"
#include "common/RunReporter.h"
#include "input/Records.h"
#include "results/CleavageFiles.h"

namespace {

// Builds random protein sequences from a fixed seed and times three stages on them: the digestion,
// the feature matrix and the writing of the test set. The proteins and one digest of them are made
// on first use and then shared as constants, so the last two benchmarks fetch a finished digest
// before their timed loops start. Each pass silences console and log output for its own duration,
// and sizes are reported as counters once the loop has ended.
std::vector<CProtein> MakeProteins(int iCount)
{
    // Roughly the residue frequencies of a proteome.
    const std::string strLetters = "AAAAAAAAGGGGGGGLLLLLLLLLLSSSSSSSVVVVVVEEEEEEEKKKKKKRRRRRDDDDDTTTTTIIIIPPPPPNNNNQQQQ"
                                   "FFFFYYYMMHHCW";
    // The fixed seed gives the same proteins on every run of a build, so timings can be compared
    // between runs.
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> length(100, 1000);
    std::uniform_int_distribution<size_t> letter(0, strLetters.size() - 1);
    std::vector<CProtein> vProteins(static_cast<size_t>(iCount));
    for (int i = 0; i < iCount; ++i) {
        CProtein& protein = vProteins[static_cast<size_t>(i)];
        char acName[32];
        // Starting at 10000 keeps the number at five digits: 5000 proteins get P10000 to P14999,
        // each name unique.
        std::snprintf(acName, sizeof(acName), "sp|P%05d|SYN_HUMAN", 10000 + i);
        protein.m_strProteinName = acName;
        // Every protein starts with the initiator methionine.
        std::string strSequence(static_cast<size_t>(length(generator)), 'M');
        for (size_t j = 1; j < strSequence.size(); ++j) {
            strSequence[j] = strLetters[letter(generator)];
        }
        protein.m_strSequence = std::move(strSequence);
    }
    return vProteins;
}

struct CInput {
    std::vector<CProtein> m_vProteins = MakeProteins(5000);
    CBasicParameters m_basicParameters;
    CInput()
    {
        m_basicParameters.m_iMinPeptideLength = 7;
        m_basicParameters.m_iMaxPeptideLength = 43;
    }
};

const CInput& Input()
{
    // Built on the first call, which the benchmarks make outside their timed loops, so generating
    // the proteins is not measured.
    static const CInput input;
    return input;
}

// Console and log text of the stages go nowhere while a benchmark runs.
class CQuiet {
public:
    CQuiet() : m_pOld(std::cout.rdbuf(m_oss.rdbuf())) { AttachLogStream(&m_ossLog); }
    ~CQuiet()
    {
        std::cout.rdbuf(m_pOld);
        AttachLogStream(nullptr);
    }

private:
    // Must stay declared before m_pOld: members are initialised in declaration order, and the
    // initialiser of m_pOld already hands this stream's buffer to std::cout.
    std::ostringstream m_oss;
    std::ostringstream m_ossLog;
    std::streambuf* m_pOld;
};

void BM_InSilicoDigest(benchmark::State& state)
{
    const CInput& input = Input();
    std::vector<CPeptide> vDigested;
    for (auto _ : state) {
        CQuiet quiet;
        CNullReporter reporter;
        InSilicoDigest(input.m_basicParameters, vDigested, input.m_vProteins, 1, reporter);
    }
    state.counters["proteins"] = static_cast<double>(input.m_vProteins.size());
    state.counters["peptides"] = static_cast<double>(vDigested.size());
}

const std::vector<CPeptide>& Digested()
{
    // Runs the digestion once, whichever benchmark asks first; the quiet guard ends with the
    // lambda, so std::cout has its own buffer back afterwards.
    static const std::vector<CPeptide> vDigested = [] {
        CQuiet quiet;
        CNullReporter reporter;
        std::vector<CPeptide> v;
        InSilicoDigest(Input().m_basicParameters, v, Input().m_vProteins, 1, reporter);
        return v;
    }();
    return vDigested;
}

void BM_CalculateTestFeatures(benchmark::State& state)
{
    const std::vector<CPeptide>& vDigested = Digested();
    const CCleavagePredictor predictor;
    CCleavageFeatureMatrix matrix;
    // Counted before the loop, so the timing covers only the filling of the matrix.
    const size_t iSampleNum = CountCleavageSamples(vDigested);
    for (auto _ : state) {
        CQuiet quiet;
        CNullReporter reporter;
        predictor.CalculateTestFeatures(vDigested, Input().m_vProteins, matrix, iSampleNum, reporter);
    }
    state.counters["samples"] = static_cast<double>(iSampleNum);
    state.counters["sparse_MB"] = static_cast<double>(matrix.m_vSamples.size() * sizeof(CNineMerCode)) / 1e6;
    // Calculated, not allocated: 168 doubles of 8 bytes are 1344 bytes a sample, so a million
    // samples would take 1344 MB.
    state.counters["dense_MB"] = static_cast<double>(iSampleNum) * 168 * sizeof(double) / 1e6;
}

void BM_SaveTestSet(benchmark::State& state)
{
    const std::vector<CPeptide>& vDigested = Digested();
    const CCleavagePredictor predictor;
    const std::string strPath = (std::filesystem::temp_directory_path() / "orvan_bench_CleavageTestSet.txt").string();
    for (auto _ : state) {
        CQuiet quiet;
        CNullReporter reporter;
        CTableFile file;
        if (OpenCleavageTestSet(file, strPath, reporter)) {
            // The rows are written while the arguments are evaluated, so SaveTestSet has finished
            // before the closing call receives its result.
            CloseCleavageTestSet(file, strPath, predictor.SaveTestSet(file, vDigested, Input().m_vProteins, reporter),
                                 reporter);
        }
    }
    // The size has to be read before the file is removed, as file_size throws for a missing file.
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(strPath)) / 1e6;
    std::filesystem::remove(strPath);
}

} // namespace

// A fixed count of three passes replaces the library's own search for an iteration count, which
// keeps these long stages bounded.
BENCHMARK(BM_InSilicoDigest)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CalculateTestFeatures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveTestSet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
