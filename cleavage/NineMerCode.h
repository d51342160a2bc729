#pragma once
// The one site format of the cleavage model. A site is seen only through the eight residues around
// it, four before the site's residue and four after; each becomes a block of 21 values, one-hot over
// the letters "ANKDCQEGIRLMFPSTWYVHZ" ('Z' pads positions outside the protein). The site's own residue
// (the centre of the nine-mer) is not encoded. 8 blocks x 21 letters = 168 values; value
// 21 x block + letter is 1, all others 0. The letter order is the order the trained model expects.
#include <array>
#include <cstdint>
#include <string_view>

class CRunReporter;

constexpr int kCleavageFeatureNum = 168;
constexpr int kNineMerLength = 9;
constexpr int kNineMerBlockNum = 8;
constexpr int kNineMerLetterNum = 21;
constexpr std::uint8_t kNoLetter = 0xFF;
// The letters of one block, in index order ('Z' pads positions outside the protein).
constexpr const char* kCleavageLetterOrder = "ANKDCQEGIRLMFPSTWYVHZ";

// One encoded site in its sparse form: for each of the eight blocks the index of its letter, or
// kNoLetter when the residue is outside the letter table and the block stays all zero. The dense
// value j of the site is 1 exactly when code[j / 21] == j % 21.
using CNineMerCode = std::array<std::uint8_t, kNineMerBlockNum>;

// The letter index of a residue (0 to 20), or kNoLetter.
std::uint8_t CleavageLetterIndex(char c);

// Encodes a nine-mer into its sparse form. Every character outside the letter table is told to the
// reporter, on the console as "Unknow chracter:c in nine NINEMER" and in the log as
// "Unknow chracter :c in peptide sequence.", and leaves its block zero; the run goes on.
// Characters missing from a nine-mer shorter than nine count as outside the table, unreported.
void EncodeNineMerCode(std::string_view strNineMer, CNineMerCode& code, CRunReporter& reporter);
// The same encoding without any report, for callers that check the residues themselves (a tool
// whose FASTA check has already named every residue outside the twenty).
void EncodeNineMerCodeSilently(std::string_view strNineMer, CNineMerCode& code);
