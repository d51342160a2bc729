#pragma once
// A result directory of a full run as the detectability tools read it, written without running the
// pipeline, so that each row's protein, label and values are known: protein i (accession "Pi") has
// eight digested peptides j = 0..7, "GG" + letters + "K" of length 6 + j % 3. The first three of each
// protein are identified. Column 10 holds 0 for the identified peptides and 1 for the others (the
// signal a model can learn), column 0 the length, the last column the cleavage probability
// kSyntheticCleavage[j]. The training rows are the identified peptides (label 1), then peptide 6 of
// each protein (label 0).
#include <filesystem>
#include <string>

#include "common/Number.h"
#include "features/FeatureNames.h"
#include "tests/TestSupport.h"

namespace testsupport {

inline std::string SyntheticPeptide(int iProtein, int iPeptide)
{
    std::string strPeptide = "GG";
    strPeptide += static_cast<char>('A' + iProtein % 20);
    strPeptide += static_cast<char>('A' + iProtein / 20);
    strPeptide += static_cast<char>('A' + iPeptide);
    strPeptide += std::string(static_cast<size_t>(iPeptide % 3), 'L');
    return strPeptide + "K";
}

// The cleavage probability of peptide j: two of the three identified peptides (j = 0, 1, 2) score
// above most of the others, one below.
constexpr double kSyntheticCleavage[8] = {0.5, 0.9, 0.2, 0.6, 0.8, 0.1, 0.3, 0.4};

inline std::string SyntheticRow(int iPeptide, const std::string& strPeptide, bool bTestLayout, bool bLabel)
{
    std::string strRow;
    for (int c = 0; c < kDetectabilityRowValueNum; ++c) {
        double d = 0.0;
        if (c == 0) {
            d = static_cast<double>(strPeptide.size());
        } else if (c == 10) {
            d = iPeptide < 3 ? 0.0 : 1.0;
        } else if (c == kCleavageValueColumn) {
            d = kSyntheticCleavage[iPeptide];
        }
        strRow += FormatDouble(d) + "\t";
    }
    strRow += bLabel ? "1" : "0";
    strRow += bTestLayout ? "\t\n" : "\n";
    return strRow;
}

// Writes the six tables and the run summary into strDirectory (created) for proteins iFirst .. iFirst + iNum - 1.
inline void WriteSyntheticRun(const std::string& strDirectory, int iFirst, int iNum)
{
    std::filesystem::create_directories(strDirectory);
    std::string strTrain;
    std::string strTrainNames;
    std::string strTest;
    std::string strTestNames = "Peptide Sequence\tProtein Id\tIfIdentified\tCleavage Probability\n";
    std::string strIdentified = "Accession\tPeptides\n";
    std::string strLowTrain;
    std::string strLowNames;
    for (int i = iFirst; i < iFirst + iNum; ++i) {
        const std::string strProtein = "P" + std::to_string(i);
        for (int j = 0; j < 8; ++j) {
            const std::string strPeptide = SyntheticPeptide(i, j);
            const bool bIdentified = j < 3;
            strTest += SyntheticRow(j, strPeptide, true, bIdentified);
            strTestNames += strPeptide + "\t" + strProtein + "\t" + (bIdentified ? "1" : "0") + "\t0.5\n";
            if (bIdentified) {
                strIdentified += strProtein + "\t" + strPeptide + "\n";
                strTrain += SyntheticRow(j, strPeptide, false, true);
                strTrainNames += strPeptide + "\t1\n";
            }
            if (j == 6) {
                strLowTrain += SyntheticRow(j, strPeptide, false, false);
                strLowNames += strPeptide + "\t0\n";
            }
        }
    }
    const std::filesystem::path dir(strDirectory);
    WriteFile((dir / "DetectabilityTrainData.txt").string(), strTrain + strLowTrain);
    WriteFile((dir / "PeptidesInTrainSet.txt").string(), strTrainNames + strLowNames);
    WriteFile((dir / "DetectTestForAllPeptides.txt").string(), strTest);
    WriteFile((dir / "AllPepCleavageProsUsedInDetectModel.txt").string(), strTestNames);
    WriteFile((dir / "IdentifiedPeptides.txt").string(), strIdentified);
    // The digestion's length range as the run's summary records it: wider than the peptides' own.
    WriteFile((dir / "RunSummary.json").string(),
              "{\"status\": \"completed\", \"stageCounts\": {\"digestedPeptideLengths\": {\"min\": 3, \"max\": 30}}}\n");
}

} // namespace testsupport
