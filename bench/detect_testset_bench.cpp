// Speed of the detectability test set, the largest output of a run: one row of 588 values for every
// digested peptide. Times the whole ConstructTestSet on a synthetic digest (rows per second end to
// end) and its parts on their own: the features of a row, the context cut from its protein, the
// formatting of its 588 values, the writing of formatted rows, and the copies of the lists that the
// stage receives.
//
// ORVAN_BENCH_ROWS sets the digest size of the end-to-end run (default 20000; about 200000 rows, a
// gigabyte of text, is the size of a human run). ORVAN_BENCH_FASTA digests a FASTA file instead of
// random proteins. The index file is read from the source tree's data/aaindex.ini.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/Report.h"
#include "common/RunReporter.h"
#include "common/Text.h"
#include "detectability/DetectabilityPredictor.h"
#include "common/FastDouble.h"
#include "tests/reference/ReferenceFeatures.h"
#include "detectability/PeptideContext.h"
#include "input/Records.h"
#include "results/DetectabilityFiles.h"

namespace fs = std::filesystem;

namespace {

struct CBenchInput {
    std::vector<CProtein> m_vProteins;
    std::vector<CPeptide> m_vDigested;
};

fs::path g_workDir;

// Random proteins with the residue frequencies of the human proteome, about 550 residues long.
std::vector<CProtein> RandomProteins(size_t iCount)
{
    static const char acResidues[] = "ACDEFGHIKLMNPQRSTVWY";
    static const double adFrequencies[] = {7.0, 2.3, 4.7, 7.1, 3.7, 6.6, 2.6, 4.4, 5.7, 10.0,
                                           2.1, 3.6, 6.3, 4.8, 5.6, 8.3, 5.4, 6.0, 1.2, 2.7};
    std::mt19937 generator(7u);
    std::discrete_distribution<int> residue(std::begin(adFrequencies), std::end(adFrequencies));
    std::normal_distribution<double> length(550.0, 250.0);
    std::vector<CProtein> vProteins(iCount);
    for (size_t i = 0; i < iCount; ++i) {
        vProteins[i].m_strProteinName = "SYN" + std::to_string(i);
        const int iLength = std::max(60, static_cast<int>(length(generator)));
        vProteins[i].m_strSequence.resize(static_cast<size_t>(iLength));
        vProteins[i].m_strSequence[0] = 'M';
        for (int j = 1; j < iLength; ++j) {
            vProteins[i].m_strSequence[static_cast<size_t>(j)] = acResidues[residue(generator)];
        }
    }
    return vProteins;
}

std::vector<CProtein> FastaProteins(const std::string& strPath)
{
    std::vector<CProtein> vProteins;
    std::ifstream ifs(strPath);
    std::string strLine;
    while (ReadTextLine(ifs, strLine)) {
        if (!strLine.empty() && strLine[0] == '>') {
            vProteins.emplace_back();
            vProteins.back().m_strProteinName = strLine.substr(1, strLine.find(' ') - 1);
        } else if (!vProteins.empty()) {
            vProteins.back().m_strSequence += strLine;
        }
    }
    return vProteins;
}

// Tryptic peptides (cut after K or R) of 7 to 30 residues with up to two missed sites, each sequence
// once, until iWanted peptides are reached (or the proteins run out).
std::vector<CPeptide> Digest(const std::vector<CProtein>& vProteins, size_t iWanted)
{
    std::vector<CPeptide> vPeptides;
    std::set<std::string> setSeen;
    for (const CProtein& protein : vProteins) {
        const std::string& s = protein.m_strSequence;
        std::vector<size_t> vEnds;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == 'K' || s[i] == 'R' || i + 1 == s.size()) {
                vEnds.push_back(i + 1);
            }
        }
        size_t iStart = 0;
        for (size_t e = 0; e < vEnds.size(); ++e) {
            for (size_t m = 0; m <= 2 && e + m < vEnds.size(); ++m) {
                const size_t iLength = vEnds[e + m] - iStart;
                if (iLength >= 7 && iLength <= 30 && setSeen.insert(s.substr(iStart, iLength)).second) {
                    CPeptide peptide;
                    peptide.m_strSequence = s.substr(iStart, iLength);
                    peptide.m_strProteinName = protein.m_strProteinName;
                    peptide.m_dCleavagePro = 0.01 + 0.98 * static_cast<double>(vPeptides.size() % 997) / 997.0;
                    peptide.m_bIdentified = vPeptides.size() % 50 == 0;
                    vPeptides.push_back(std::move(peptide));
                    if (vPeptides.size() == iWanted) {
                        return vPeptides;
                    }
                }
            }
            iStart = vEnds[e];
        }
    }
    return vPeptides;
}

const CBenchInput& Input()
{
    static const CBenchInput input = [] {
        CBenchInput built;
        const char* pRows = std::getenv("ORVAN_BENCH_ROWS");
        const size_t iRows = pRows != nullptr ? std::strtoul(pRows, nullptr, 10) : 20000;
        const char* pFasta = std::getenv("ORVAN_BENCH_FASTA");
        built.m_vProteins = pFasta != nullptr ? FastaProteins(pFasta) : RandomProteins(iRows / 40 + 10);
        built.m_vDigested = Digest(built.m_vProteins, iRows);
        return built;
    }();
    return input;
}

// A few thousand rows' worth of peptides with their contexts, for the per-row parts.
struct CRowSample {
    std::string m_strPeptide;
    std::string m_strContext;
};
const std::vector<CRowSample>& RowSamples()
{
    static const std::vector<CRowSample> vSamples = [] {
        std::vector<CRowSample> vBuilt;
        CConsoleLogReporter reporter;
        const std::vector<CProtein> vProteins = RandomProteins(100);
        for (const CPeptide& peptide : Digest(vProteins, 4000)) {
            for (const CProtein& protein : vProteins) {
                if (protein.m_strProteinName == peptide.m_strProteinName) {
                    vBuilt.push_back({peptide.m_strSequence, GetPeptideContext(protein, peptide.m_strSequence, reporter)});
                    break;
                }
            }
        }
        return vBuilt;
    }();
    return vSamples;
}

void BM_TestSetEndToEnd(benchmark::State& state)
{
    const CBenchInput& input = Input();
    CDetectabilityPredictor predictor;
    predictor.m_iFeatureNum = kDetectabilityRowValueNum;
    const std::string strPath = (g_workDir / "DetectTestForAllPeptides.txt").string();
    CConsoleLogReporter reporter;
    for (auto _ : state) {
        CTableFile file;
        OpenDetectabilityTestSet(file, strPath, reporter);
        predictor.ConstructTestSet(file.Sink(), input.m_vDigested, input.m_vProteins, reporter);
        file.Close();
    }
    state.counters["rows"] = static_cast<double>(input.m_vDigested.size());
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(input.m_vDigested.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = static_cast<double>(fs::file_size(strPath)) / 1e6;
    fs::remove(strPath);
}

void BM_ListCopies(benchmark::State& state)
{
    const CBenchInput& input = Input();
    for (auto _ : state) {
        std::vector<CPeptide> vDigested = input.m_vDigested;
        std::vector<CProtein> vProteins = input.m_vProteins;
        benchmark::DoNotOptimize(vDigested.data());
        benchmark::DoNotOptimize(vProteins.data());
    }
}

void BM_RowFeatures(benchmark::State& state)
{
    CConsoleLogReporter reporter;
    const CReferenceFeatureCalculator calculator(reporter);
    const std::vector<CRowSample>& vSamples = RowSamples();
    std::vector<double> vRow(kDetectabilityRowValueNum);
    size_t i = 0;
    for (auto _ : state) {
        const CRowSample& sample = vSamples[i++ % vSamples.size()];
        calculator.CalculatePeptideFeatures(sample.m_strPeptide, sample.m_strContext, vRow.data());
        benchmark::DoNotOptimize(vRow.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RowContext(benchmark::State& state)
{
    const std::vector<CProtein> vProteins = RandomProteins(1);
    const std::string strPeptide = vProteins[0].m_strSequence.substr(300, 12);
    CConsoleLogReporter reporter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetPeptideContext(vProteins[0], strPeptide, reporter));
    }
    state.SetItemsProcessed(state.iterations());
}

// Rows of real feature values, formatted as the test set holds them.
std::vector<std::vector<double>> FeatureRows()
{
    CConsoleLogReporter reporter;
    const CReferenceFeatureCalculator calculator(reporter);
    std::vector<std::vector<double>> vRows;
    for (size_t i = 0; i < 256 && i < RowSamples().size(); ++i) {
        vRows.push_back(calculator.CalculatePeptideFeatures(RowSamples()[i].m_strPeptide, RowSamples()[i].m_strContext));
        vRows.back().push_back(0.123456);
    }
    return vRows;
}

template <char* (*Write)(char*, double)> void BM_RowFormatting(benchmark::State& state)
{
    const std::vector<std::vector<double>> vRows = FeatureRows();
    std::vector<char> vLine(kDetectabilityRowValueNum * (kMaxNumberChars + 1) + 8);
    size_t i = 0;
    size_t iBytes = 0;
    for (auto _ : state) {
        const std::vector<double>& vRow = vRows[i++ % vRows.size()];
        char* p = vLine.data();
        for (double d : vRow) {
            p = Write(p, d);
            *p++ = '\t';
        }
        *p++ = '0';
        *p++ = '\t';
        *p++ = '\n';
        iBytes += static_cast<size_t>(p - vLine.data());
        benchmark::DoNotOptimize(vLine.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(iBytes));
}

void BM_RowWriting(benchmark::State& state)
{
    const std::vector<std::vector<double>> vRows = FeatureRows();
    std::vector<std::string> vLines;
    for (const std::vector<double>& vRow : vRows) {
        std::string strLine;
        for (double d : vRow) {
            AppendDouble(strLine, d);
            strLine += '\t';
        }
        vLines.push_back(strLine + "0\t\n");
    }
    const std::string strPath = (g_workDir / "rows.txt").string();
    size_t iBytes = 0;
    for (auto _ : state) {
        COutputFile file;
        file.Open(strPath);
        for (int i = 0; i < 10000; ++i) {
            file.Write(vLines[static_cast<size_t>(i) % vLines.size()]);
            iBytes += vLines[static_cast<size_t>(i) % vLines.size()].size();
        }
        file.Close();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetBytesProcessed(static_cast<int64_t>(iBytes));
    fs::remove(strPath);
}

} // namespace

BENCHMARK(BM_RowFeatures);
BENCHMARK(BM_RowContext);
// The writer of the rows, and the shared one it falls back to.
BENCHMARK_TEMPLATE(BM_RowFormatting, WriteDoubleFast);
BENCHMARK_TEMPLATE(BM_RowFormatting, WriteDouble);
BENCHMARK(BM_RowWriting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestSetEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    // The calculator reads aaindex.ini from the working directory: run in a scratch directory that has it.
    g_workDir = fs::temp_directory_path() / ("orvan-detect-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_workDir);
    fs::copy_file(fs::path(ORVAN_SOURCE_DIR) / "data" / "aaindex.ini", g_workDir / "aaindex.ini",
                  fs::copy_options::overwrite_existing);
    fs::current_path(g_workDir);
    // The stage logs its messages; keep them in memory.
    std::ostringstream ossLog;
    AttachLogStream(&ossLog);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    AttachLogStream(nullptr);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(g_workDir);
    return 0;
}
