// Reading speed of the site counting from a peptide table: 100,000 rows in the layout of a newer
// table (15 residues on each side of each peptide end, 80 other columns, a few spectra per row). The
// target is at least 100,000 rows per second; the "rows_per_second" counter gives the figure.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "cleavage/TableSites.h"
#include "common/Error.h"

namespace {

constexpr size_t kRowNum = 100000;
constexpr int kOtherColumns = 80;
constexpr const char* kResidues = "ACDEFGHIKLMNPQRSTVWY";

// Gives the iLength residues from position iFrom on. Positions before the start or past the end of
// the protein become '_', so the window keeps its full length: iFrom = -15 with iLength = 30 gives
// 15 underscores and then residues 0 to 14.
std::string Residues(const std::string& strProtein, long long iFrom, long long iLength)
{
    std::string str;
    for (long long i = iFrom; i < iFrom + iLength; ++i) {
        str += i >= 0 && i < static_cast<long long>(strProtein.size()) ? strProtein[static_cast<size_t>(i)] : '_';
    }
    return str;
}

// Builds the table on the first call and hands out the same string afterwards, so repeated calls
// cost nothing. The fixed seed gives the same rows in every run, which keeps timings comparable.
const std::string& SyntheticTable()
{
    static const std::string s_strTable = [] {
        std::mt19937 engine(11);
        std::string strText = "Sequence\tN-term cleavage window\tC-term cleavage window";
        for (int i = 0; i < kOtherColumns; ++i) {
            strText += "\tColumn " + std::to_string(i);
        }
        strText += "\tProteins\tReverse\tPotential contaminant\tMS/MS IDs\n";
        std::string strProtein;
        size_t iRow = 0;
        while (iRow < kRowNum) {
            strProtein.clear();
            for (int i = 0; i < 400; ++i) {
                strProtein += kResidues[engine() % 20];
            }
            // Tryptic peptides of 7 to 30 residues, sometimes across a K/R.
            size_t iStart = 0;
            // Residues after the last cut of a protein belong to no row. The row check stops in
            // mid-protein, so the table has exactly kRowNum rows, the figure the rate is computed
            // from.
            for (size_t i = 0; i < strProtein.size() && iRow < kRowNum; ++i) {
                const bool bSite = strProtein[i] == 'K' || strProtein[i] == 'R';
                const size_t iLength = i + 1 - iStart;
                // A K or R ends the peptide in about three cases of four once it has 7 residues;
                // at 30 residues it ends whatever the residue is.
                if ((bSite && iLength >= 7 && engine() % 4 != 0) || iLength >= 30) {
                    const auto s = static_cast<long long>(iStart);
                    const auto n = static_cast<long long>(iLength);
                    // Each window has 15 residues on either side of a cut. With s = 20 and n = 10
                    // the first covers positions 5 to 34 and the second 15 to 44, whose fifteenth
                    // residue is the peptide's last, 29.
                    strText += strProtein.substr(iStart, iLength) + "\t" + Residues(strProtein, s - 15, 30) + "\t" +
                               Residues(strProtein, s + n - 15, 30);
                    for (int c = 0; c < kOtherColumns; ++c) {
                        strText += "\t" + std::to_string(engine() % 100000);
                    }
                    // The three tabs leave the Reverse and Potential contaminant columns empty and
                    // open the MS/MS IDs column.
                    strText += "\tsp|P" + std::to_string(iRow % 5000) + "|PROT_HUMAN\t\t\t";
                    const unsigned iSpectra = 1 + engine() % 5;
                    for (unsigned k = 0; k < iSpectra; ++k) {
                        // A row has at most five spectra, so steps of 5 keep the IDs distinct: row
                        // 2 uses 10 to 14 at most.
                        strText += (k == 0 ? "" : ";") + std::to_string(iRow * 5 + k);
                    }
                    strText += "\n";
                    ++iRow;
                    iStart = i + 1;
                }
            }
        }
        return strText;
    }();
    return s_strTable;
}

void BM_CountTableSites(benchmark::State& state)
{
    // Fetched before the loop, so building the table is not timed.
    const std::string& strTable = SyntheticTable();
    size_t iSites = 0;
    for (auto _ : state) {
        CTableSiteCounts counts;
        try {
            counts = CountTableSites(strTable, "synthetic", CTableRowFilter());
        } catch (const CError& error) {
            state.SkipWithError(error.what());
            return;
        }
        iSites = counts.m_mapSites.size();
        benchmark::DoNotOptimize(iSites);
    }
    // The rows are those of one iteration; the flag multiplies them by the iterations and divides
    // by the time.
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRowNum), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["sites"] = static_cast<double>(iSites);
    state.counters["MB"] = static_cast<double>(strTable.size()) / 1e6;
}
BENCHMARK(BM_CountTableSites)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
