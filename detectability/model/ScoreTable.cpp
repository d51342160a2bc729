#include "detectability/model/ScoreTable.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "common/Number.h"
#include "results/ResultFiles.h"

std::vector<int> RanksWithinKeys(const std::vector<std::string>& vKeys, const std::vector<double>& vScores)
{
    std::vector<size_t> vOrder(vKeys.size());
    std::iota(vOrder.begin(), vOrder.end(), size_t{0});
    std::stable_sort(vOrder.begin(), vOrder.end(), [&](size_t a, size_t b) { return vScores[a] > vScores[b]; });
    std::unordered_map<std::string, int> mapTaken;
    std::vector<int> vRanks(vKeys.size(), 0);
    for (size_t i : vOrder) {
        vRanks[i] = ++mapTaken[vKeys[i]];
    }
    return vRanks;
}

void WriteScoreTable(std::ostream& os, const std::vector<std::string>& vProteins,
                     const std::vector<std::string>& vPeptides, const std::vector<unsigned char>& vIdentified,
                     const std::vector<unsigned char>& vInTrainingSet, const std::vector<double>& vScores,
                     const std::vector<int>& vRuns)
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
