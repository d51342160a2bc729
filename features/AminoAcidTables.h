#pragma once
// Built-in amino-acid scales of the feature calculator. Every 20-entry table is indexed in the
// residue order "ACDEFGHIKLMNPQRSTVWY"; the flexibility scale adds X, B and Z.
#include <array>

constexpr int kStandardResidueNum = 20;
constexpr int kAminoAcidIndexRows = 544;
constexpr int kFlexibilityScaleNum = 23;

inline constexpr char kResidueOrder[] = "ACDEFGHIKLMNPQRSTVWY";
inline constexpr char kFlexibilityOrder[] = "ACDEFGHIKLMNPQRSTVWYXBZ";

// Average residue masses in daltons (isoleucine and leucine share one).
extern const double kAverageResidueMass[kStandardResidueNum];
// Normalized flexibility parameters (average B-values, Vihinen et al. 1994); X is the mean of the
// twenty, B and Z take the aspartate and glutamate values.
extern const double FlexibilityScale[kFlexibilityScaleNum];
// Normalized consensus hydrophobicity.
extern const double HydrophobicityScale[kStandardResidueNum];

namespace aminoacid {
// Position of a character in an order string, -1 for any other character (upper case only).
constexpr std::array<signed char, 256> MakeLookup(const char* pOrder)
{
    std::array<signed char, 256> acIndex{};
    for (signed char& c : acIndex) {
        c = -1;
    }
    for (int i = 0; pOrder[i] != '\0'; ++i) {
        acIndex[static_cast<unsigned char>(pOrder[i])] = static_cast<signed char>(i);
    }
    return acIndex;
}
inline constexpr std::array<signed char, 256> kResidueIndex = MakeLookup(kResidueOrder);
inline constexpr std::array<signed char, 256> kFlexibilityIndex = MakeLookup(kFlexibilityOrder);
} // namespace aminoacid

// Index of a standard residue in "ACDEFGHIKLMNPQRSTVWY", -1 for any other character.
inline int StandardResidueIndex(char c)
{
    return aminoacid::kResidueIndex[static_cast<unsigned char>(c)];
}

// Scale values of a character; a character outside the scale counts 0.
inline double FlexibilityOf(char c)
{
    const int i = aminoacid::kFlexibilityIndex[static_cast<unsigned char>(c)];
    return i < 0 ? 0.0 : FlexibilityScale[i];
}
inline double HydrophobicityOf(char c)
{
    const int i = StandardResidueIndex(c);
    return i < 0 ? 0.0 : HydrophobicityScale[i];
}
