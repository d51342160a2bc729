#pragma once
// Where an identified peptide stands in its protein, in the terms of the peptide table: its 1-based
// start and end, the residues before and after it ("-" at a protein end), and the two cleavage
// windows, each iHalf residues of the protein on both sides of the cut before and after the peptide
// ("_" beyond the protein's ends). The windows are what the cleavage trainer reads the sites from.
#include <string>
#include <string_view>

struct CPeptidePlace {
    size_t m_iStart = 0; // 1-based
    size_t m_iEnd = 0;   // 1-based, inclusive
    char m_cBefore = '-';
    char m_cAfter = '-';
    std::string m_strNTermWindow;
    std::string m_strCTermWindow;
};

// The newer peptide tables show 15 residues on each side of a cut.
constexpr size_t kWindowHalf = 15;

// The place of the iLength residues that start at 0-based iOffset of strProtein.
CPeptidePlace PlacePeptide(std::string_view strProtein, size_t iOffset, size_t iLength, size_t iHalf = kWindowHalf);
