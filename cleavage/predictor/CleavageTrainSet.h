#pragma once
// The cleavage training set as the run writes it (CCleavagePredictorTrainXY.txt) and as the model
// trainer reads it: one site per line, its 168 one-hot values and its label (1 = cleavage site,
// 0 = likely missed site), 169 tab-separated fields, no header.
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

class CCleavageTrainSet {
public:
    // Per site, in file order: the label, and the indexes (0 to 167) of the values that are 1.
    std::vector<unsigned char> m_vLabels;
    // The ones of site k are m_vOnes[m_vRowStart[k]] .. m_vOnes[m_vRowStart[k + 1] - 1].
    std::vector<size_t> m_vRowStart = {0};
    std::vector<unsigned char> m_vOnes;
    size_t m_iPositiveNum = 0;
    size_t m_iNegativeNum = 0;

    size_t SiteNum() const { return m_vLabels.size(); }
};

// Reads a training set. Blank lines are skipped; any other fault stops the reading and returns false
// with a message that names strPath and the line: a line with other than 169 fields, a value or a
// label other than 0 or 1, a file without any site, a file where one of the two classes is absent.
bool ReadCleavageTrainSet(std::istream& is, const std::string& strPath, CCleavageTrainSet& trainSet,
                          std::string& strError);
