#pragma once
// The lines of Log.txt that the QC report reads back: the counts of the run's steps and the paths it
// names. The stages write them and the report parses them from here, so that a reworded line cannot
// leave the report's counts empty.
#include <string>

// A count line: the prefix, the count, the suffix and a line end.
class CLogCountLine {
public:
    const char* m_pPrefix;
    const char* m_pSuffix;

    std::string Text(long long iCount) const { return m_pPrefix + std::to_string(iCount) + m_pSuffix + "\n"; }
};

namespace runlog {

inline constexpr CLogCountLine kGroupUniquePeptides{"\tLoaded ", " group unique peptides."};
inline constexpr CLogCountLine kProteinGroups{"Load ", " protein groups."};
inline constexpr CLogCountLine kProteinsWithSequence{"There are ", " proteins which have sequence in the fasta file."};
inline constexpr CLogCountLine kKeptProteins{"After deleting low abundance proteins, leave ", " proteins"};
inline constexpr CLogCountLine kCleavageSites{"Get ", " cleavage sites"};
inline constexpr CLogCountLine kMissedSites{"Get ", " likely missing cut cleavage sites"};
inline constexpr CLogCountLine kDigestedPeptides{"Get ", " digested peptides"};
inline constexpr CLogCountLine kHighPeptides{"Get ", " high detectability peptides."};
inline constexpr CLogCountLine kLowPeptides{"Get ", " low detectability peptides."};

// "Load group unique peptides from PATH": the peptide table the run read.
inline constexpr const char* kPeptideTablePrefix = "Load group unique peptides from ";
// "Save identified protein groups into RESULT/AllIdentProteins.txt": the result path as the run wrote it.
inline constexpr const char* kIdentifiedProteinsPrefix = "Save identified protein groups into ";

} // namespace runlog
