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
    // Where each site came from when several files (runs' training sets, peptide tables) are pooled:
    // the index of its source in m_vSourceNames. Empty for a set read from one file.
    std::vector<size_t> m_vSourceOf;
    std::vector<std::string> m_vSourceNames;

    size_t SiteNum() const { return m_vLabels.size(); }
    size_t SourceNum() const { return m_vSourceNames.empty() ? 1 : m_vSourceNames.size(); }
    size_t SourceOf(size_t k) const { return m_vSourceOf.empty() ? 0 : m_vSourceOf[k]; }

    // Adds one site: its label and the indexes of its values that are 1, in ascending order.
    void AddSite(unsigned char cLabel, const std::vector<unsigned char>& vOnes);
};

// Appends the sites of part to pooled as one more source named strName.
void AppendCleavageTrainSet(CCleavageTrainSet& pooled, const CCleavageTrainSet& part, const std::string& strName);

// The sites of source iSource of a pooled set, in set order, as a set of its own (without sources).
CCleavageTrainSet SourcePart(const CCleavageTrainSet& pooled, size_t iSource);

// The 168 values of a nine-mer as the run encodes it: the indexes of its ones, one per encoded
// residue that is in the letter table ("ANKDCQEGIRLMFPSTWYVHZ"); the centre is not encoded.
std::vector<unsigned char> NineMerOnes(const std::string& strNineMer);

// Writes one site as a line of the training file: its 168 values, each followed by a TAB, and the label.
void AppendTrainSetLine(std::string& strOut, const std::vector<unsigned char>& vOnes, unsigned char cLabel);

// Reads a training set. Blank lines are skipped; any other fault stops the reading and throws a CError
// whose what() names strPath and the line: a line with other than 169 fields, a value or a label other
// than 0 or 1, a file without any site, a file where one of the two classes is absent.
CCleavageTrainSet ReadCleavageTrainSet(std::istream& is, const std::string& strPath);
