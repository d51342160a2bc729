// Speed of the peptide feature calculator on a realistic mix: the tryptic peptides of 7 to 30 residues
// of a real proteome, each with up to 15 residues of its protein on either side, as the detectability
// training and test sets featurise them.
//
// The proteome is the bundled example's FASTA file; set ORVAN_BENCH_FASTA to use another one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "tests/reference/ReferenceFeatures.h"

namespace {

// The extended string includes the peptide itself, so it is never the shorter of the two; with 15
// residues at most on either side of 30, it reaches 60 at the longest.
struct CPeptideInContext {
    std::string m_strPeptide;
    std::string m_strExtended;
};

// Keeps the sequences and drops the header text. Lines before the first '>' are ignored, and a
// file that cannot be opened gives an empty list, which Data() later reports.
std::vector<std::string> ReadSequences(const std::string& strPath)
{
    std::vector<std::string> vSequences;
    std::ifstream ifs(strPath);
    std::string strLine;
    while (std::getline(ifs, strLine)) {
        // getline leaves the carriage return of a Windows line end in place, and it would
        // otherwise be joined into the sequence as a residue.
        if (!strLine.empty() && strLine.back() == '\r') {
            strLine.pop_back();
        }
        if (!strLine.empty() && strLine[0] == '>') {
            vSequences.emplace_back();
        } else if (!vSequences.empty()) {
            vSequences.back() += strLine;
        }
    }
    return vSequences;
}

// Cuts after every K and R and keeps the pieces of 7 to 30 residues with their contexts.
std::vector<CPeptideInContext> TrypticPeptides(const std::vector<std::string>& vProteins)
{
    std::vector<CPeptideInContext> vPeptides;
    for (const std::string& strProtein : vProteins) {
        size_t iStart = 0;
        for (size_t i = 0; i < strProtein.size(); ++i) {
            // The last position closes a piece too, so a protein's tail is considered even when it
            // does not end in K or R.
            if (strProtein[i] != 'K' && strProtein[i] != 'R' && i + 1 != strProtein.size()) {
                continue;
            }
            const size_t iLength = i + 1 - iStart;
            if (iLength >= 7 && iLength <= 30) {
                // A piece at positions 20 to 29 gets the context from 5 up to, but not including,
                // 45, which is 15 + 10 + 15 = 40 residues. Near the start the test matters because
                // the subtraction is unsigned: 4 - 15 would wrap instead of going negative.
                const size_t iLeft = iStart >= 15 ? iStart - 15 : 0;
                const size_t iRight = std::min(strProtein.size(), i + 1 + 15);
                vPeptides.push_back({strProtein.substr(iStart, iLength), strProtein.substr(iLeft, iRight - iLeft)});
            }
            // Moves on even when the piece was too short or too long, so pieces never overlap and
            // no missed cleavage is included.
            iStart = i + 1;
        }
    }
    return vPeptides;
}

// The pointer lets Data() create the struct empty and build the calculator afterwards from the
// index file's path.
struct CBenchData {
    std::unique_ptr<CReferenceFeatureCalculator> m_pCalculator;
    std::vector<CPeptideInContext> m_vPeptides;
};

// Loads everything on the first call and returns the same data afterwards. Each benchmark calls it
// ahead of its loop, so reading files is not timed.
const CBenchData& Data()
{
    static const CBenchData s_data = [] {
        CBenchData data;
        CConsoleLogReporter reporter;
        data.m_pCalculator =
            std::make_unique<CReferenceFeatureCalculator>(std::string(ORVAN_SOURCE_DIR) + "/data/aaindex.ini", reporter);
        const char* pFasta = std::getenv("ORVAN_BENCH_FASTA");
        const std::string strFasta =
            pFasta != nullptr ? pFasta : std::string(ORVAN_SOURCE_DIR) + "/examples/cptac-yeast-ups/yeast-and-ups.fasta";
        data.m_vPeptides = TrypticPeptides(ReadSequences(strFasta));
        // Stops here because the benchmarks read the peptide at index 0 without a check, and the
        // means below divide by the count.
        if (data.m_vPeptides.empty()) {
            std::fprintf(stderr, "No peptide of 7 to 30 residues in %s\n", strFasta.c_str());
            std::exit(1);
        }
        double dResidues = 0;
        double dContext = 0;
        for (const CPeptideInContext& p : data.m_vPeptides) {
            dResidues += static_cast<double>(p.m_strPeptide.size());
            dContext += static_cast<double>(p.m_strExtended.size());
        }
        // Goes to stderr, apart from the results that the library prints to stdout by default.
        std::fprintf(stderr, "%zu peptides from %s; mean length %.1f, mean extended length %.1f\n", data.m_vPeptides.size(),
                     strFasta.c_str(), dResidues / data.m_vPeptides.size(), dContext / data.m_vPeptides.size());
        return data;
    }();
    return s_data;
}

// The form the test set uses: the 587 values written into a row of the caller's.
void BM_CalculatePeptideFeatures(benchmark::State& state)
{
    const CBenchData& data = Data();
    // Allocated once, with one slot more than the calculator's feature count, so the loop times no
    // allocation of the row itself.
    std::vector<double> vRow(CReferenceFeatureCalculator::kFeatureNum + 1);
    size_t i = 0;
    for (auto _ : state) {
        const CPeptideInContext& p = data.m_vPeptides[i];
        data.m_pCalculator->CalculatePeptideFeatures(p.m_strPeptide, p.m_strExtended, vRow.data());
        benchmark::DoNotOptimize(vRow.data());
        // DoNotOptimize exposes the row's address and this call makes the compiler treat memory as
        // read, so the writes into the row cannot be dropped as unused.
        benchmark::ClobberMemory();
        // Goes round the whole peptide list, so a long run averages over the real mix of lengths.
        if (++i == data.m_vPeptides.size()) {
            i = 0;
        }
    }
    // One item is one peptide, which makes the reported rate peptides per second.
    state.SetItemsProcessed(state.iterations());
}
// A minimum time in seconds: the library chooses the iteration count needed to reach it.
BENCHMARK(BM_CalculatePeptideFeatures)->MinTime(2.0);

// The form that returns a new vector.
void BM_CalculatePeptideFeaturesVector(benchmark::State& state)
{
    const CBenchData& data = Data();
    size_t i = 0;
    for (auto _ : state) {
        const CPeptideInContext& p = data.m_vPeptides[i];
        // The vector is created and freed within each iteration, so its memory handling counts
        // towards the time, unlike in the benchmark above.
        std::vector<double> v = data.m_pCalculator->CalculatePeptideFeatures(p.m_strPeptide, p.m_strExtended);
        benchmark::DoNotOptimize(v.data());
        if (++i == data.m_vPeptides.size()) {
            i = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculatePeptideFeaturesVector)->MinTime(1.0);

// The plain operations one by one, for comparison with the fused pass.
void BM_PlainOperations(benchmark::State& state)
{
    const CBenchData& data = Data();
    const CReferenceFeatureCalculator& c = *data.m_pCalculator;
    size_t i = 0;
    for (auto _ : state) {
        const CPeptideInContext& p = data.m_vPeptides[i];
        // Only the index means use the bare peptide; the six calls after it take the extended
        // sequence. DoNotOptimize keeps each unused result from being optimised away.
        benchmark::DoNotOptimize(c.CalculateAAIndexMeans(p.m_strPeptide));
        benchmark::DoNotOptimize(c.CalculateFlexibility(p.m_strExtended));
        benchmark::DoNotOptimize(c.CalculateHydrophobicMoment(p.m_strExtended, 11, 100));
        benchmark::DoNotOptimize(c.CalculateHydrophobicMoment(p.m_strExtended, 11, 160));
        benchmark::DoNotOptimize(c.CalculateHydrophobicMoment(p.m_strExtended, 11, 120));
        benchmark::DoNotOptimize(c.CalculateProfileProbability(p.m_strExtended));
        benchmark::DoNotOptimize(c.CalculateLinearProfileScores(p.m_strExtended));
        if (++i == data.m_vPeptides.size()) {
            i = 0;
        }
    }
    // An item is one peptide put through all seven calls, so this rate can be set beside those of
    // the two benchmarks above.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainOperations)->MinTime(1.0);

} // namespace

// The benchmarks register themselves before main runs, but the FASTA and index files are read only
// once one of them starts, so listing the benchmarks needs neither.
BENCHMARK_MAIN();
