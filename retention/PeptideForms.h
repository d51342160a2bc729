#pragma once
// The modified forms of a peptide, as far as they change its retention. An oxidised methionine makes
// a peptide more polar and it elutes minutes earlier; a phosphate, an acetylated N-terminus, a
// pyroglutamate or an isobaric tag move it too. Engines write modifications each in their own way
// (FragPipe "M[+15.9949]" or "M[147]" and "n[43]", DIA-NN "(UniMod:35)", MS2Rescore "[UNIMOD:35]",
// Sage "[+229.1629]-PEP", MaxQuant "(ox)" or "(Oxidation (M))", Percolator "[16]"), so each form is
// read into Unimod names and written in one notation: the residues, each modification's name in
// brackets after its residue and an N-terminal one before the first residue followed by '-'
// ("[Acetyl]-SPEM[Oxidation]K").
//
// Two kinds of modification leave the form as it is: carbamidomethylated cysteine, which nearly
// every sample preparation makes of every cysteine (its retention is the cysteine's own), and the
// heavy isotope labels of internal standards, which co-elute with their light peptides. A form
// without any other modification is therefore written as the plain sequence.
#include <array>
#include <string>
#include <string_view>

// The modifications that are features of a form, in the order of their columns.
enum class EModification {
    Oxidation,
    Acetyl,
    Phospho,
    Deamidated,
    PyroGlu, // Gln->pyro-Glu and Glu->pyro-Glu
    IsobaricTag, // TMT and iTRAQ
    Methyl, // methylation and dimethylation
    Carbamyl,
    Other, // a modification this program does not know
};
inline constexpr int kModificationKindNum = 9;
// The feature names of the kinds, in their order.
inline constexpr std::array<const char*, kModificationKindNum> kModificationFeatureNames = {
    "mod_Oxidation", "mod_Acetyl",   "mod_Phospho", "mod_Deamidated", "mod_pyro-Glu",
    "mod_isobaric_tag", "mod_Methyl", "mod_Carbamyl", "mod_other"};

class CPeptideForm {
public:
    std::string m_strSequence; // the plain residues
    std::string m_strText;     // the form in the notation above
    // How many modifications of each kind it carries.
    std::array<int, kModificationKindNum> m_aModificationNum{};
};

// Reads an engine's modified sequence (or a form's own text, or a plain sequence). False when the
// notation cannot be read: an unclosed bracket, a character outside brackets that is no residue or
// terminal marker, or no residue at all.
bool ReadPeptideForm(std::string_view strModified, CPeptideForm& form);
