/*
 * Lays six parallel columns out as tab-separated text in two passes: the ranks come first, because
 * a row's rank depends on the other rows with its key, and then the rows go out in input order.
 */
#include "detectability/model/ScoreTable.h"

#include "common/Number.h"
#include "results/ResultFiles.h"

// The length of vProteins sets the number of rows, so the other five vectors must be at least as
// long, with index i meaning the same peptide in each.
void WriteScoreTable(std::ostream& os, const std::vector<std::string>& vProteins, const std::vector<std::string>& vPeptides,
                     const std::vector<unsigned char>& vIdentified, const std::vector<unsigned char>& vInTrainingSet,
                     const std::vector<double>& vScores, const std::vector<int>& vRuns)
{
    // The run number with a tab (which no accession holds) keeps equal accessions of two runs apart.
    std::vector<std::string> vKeys(vProteins.size());
    for (size_t i = 0; i < vProteins.size(); ++i) {
        vKeys[i] = std::to_string(vRuns[i]) + '\t' + vProteins[i];
    }
    const std::vector<int> vRanks = RanksWithinKeys(vKeys, vScores);
    std::string strLine = std::string(kScoreTableHeader) + "\n";
    os << strLine;
    for (size_t i = 0; i < vProteins.size(); ++i) {
        strLine.clear();
        strLine += vProteins[i];
        strLine += '\t';
        strLine += vPeptides[i];
        strLine += '\t';
        strLine += vIdentified[i] != 0 ? '1' : '0';
        strLine += '\t';
        strLine += vInTrainingSet[i] != 0 ? '1' : '0';
        strLine += '\t';
        AppendDouble(strLine, vScores[i]);
        strLine += '\t';
        AppendInt(strLine, vRanks[i]);
        strLine += '\n';
        os << strLine;
    }
}
