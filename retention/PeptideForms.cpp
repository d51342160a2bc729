/*
 * Reads a peptide with its modifications, in the notations of several engines, into a bare
 * sequence, a count per modification feature and one uniform text. A single pass collects residues
 * and hands each bracketed token to a lookup that tries accession, mass and name in turn against
 * one table. Two flags, set by the characters before a bracket, tell how the next token is to be
 * read. Known modifications without a feature leave no trace, while unknown ones are counted as
 * Other and keep their own text.
 */
#include "retention/PeptideForms.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "features/AminoAcidTables.h"
#include "input/PeptideFlanks.h"

namespace {

// A modification as the form knows it: its Unimod name and accession, its mass shift, and its
// feature (kNoFeature: the form does not show it).
constexpr int kNoFeature = -1;
struct CKnownModification {
    const char* m_pName;
    int m_iUnimod;
    double m_dMass;
    // Used as an index into the form's counts, so kNoFeature has to be sorted out before that.
    int m_iKind;
};

constexpr int Kind(EModification e)
{
    return static_cast<int>(e);
}

// Rows may share a feature, as the isobaric tags do. TMTpro and iTRAQ8plex lie only 0.0018 apart,
// so a rounded mass may pick either name, but the feature counted is the same.
constexpr CKnownModification kKnown[] = {
    {"Carbamidomethyl", 4, 57.021464, kNoFeature},
    {"Oxidation", 35, 15.994915, Kind(EModification::Oxidation)},
    {"Acetyl", 1, 42.010565, Kind(EModification::Acetyl)},
    {"Phospho", 21, 79.966331, Kind(EModification::Phospho)},
    {"Deamidated", 7, 0.984016, Kind(EModification::Deamidated)},
    {"Gln->pyro-Glu", 28, -17.026549, Kind(EModification::PyroGlu)},
    {"Glu->pyro-Glu", 27, -18.010565, Kind(EModification::PyroGlu)},
    {"TMT6plex", 737, 229.162932, Kind(EModification::IsobaricTag)},
    {"TMTpro", 2016, 304.207146, Kind(EModification::IsobaricTag)},
    {"iTRAQ4plex", 214, 144.102063, Kind(EModification::IsobaricTag)},
    {"iTRAQ8plex", 730, 304.205360, Kind(EModification::IsobaricTag)},
    {"Methyl", 34, 14.015650, Kind(EModification::Methyl)},
    {"Dimethyl", 36, 28.031300, Kind(EModification::Methyl)},
    {"Carbamyl", 5, 43.005814, Kind(EModification::Carbamyl)},
    {"Label:13C(6)15N(2)", 259, 8.014199, kNoFeature},
    {"Label:13C(6)15N(4)", 267, 10.008269, kNoFeature},
    {"Label:13C(6)", 188, 6.020129, kNoFeature},
};

// Names engines write for them, lower case: whole short names, then the starts of long ones
// ("oxidation (m)", "acetyl (protein n-term)").
struct CNamed {
    const char* m_pText;
    const char* m_pName;
};
// Compared as whole tokens, because as prefixes they would catch other names: "de" also begins
// "dehydrated".
constexpr CNamed kShortNames[] = {{"ox", "Oxidation"}, {"ac", "Acetyl"}, {"ph", "Phospho"},
                                  {"de", "Deamidated"}, {"cam", "Carbamidomethyl"}};
// The first match wins, so a longer start has to stand before a shorter one it contains: "tmtpro"
// before "tmt", "itraq8" before "itraq", and the 15N labels before the plain 13C one.
constexpr CNamed kNameStarts[] = {
    {"carbamidomethyl", "Carbamidomethyl"}, {"oxidation", "Oxidation"},    {"acetyl", "Acetyl"},
    {"phospho", "Phospho"},                 {"deamid", "Deamidated"},      {"gln->pyro-glu", "Gln->pyro-Glu"},
    {"glu->pyro-glu", "Glu->pyro-Glu"},     {"pyro-glu", "Gln->pyro-Glu"}, {"tmtpro", "TMTpro"},
    {"tmt", "TMT6plex"},                    {"itraq8", "iTRAQ8plex"},      {"itraq", "iTRAQ4plex"},
    {"dimethyl", "Dimethyl"},               {"methyl", "Methyl"},          {"carbamyl", "Carbamyl"},
    {"label:13c(6)15n(2)", "Label:13C(6)15N(2)"}, {"label:13c(6)15n(4)", "Label:13C(6)15N(4)"},
    {"label:13c(6)", "Label:13C(6)"}};

// Monoisotopic residue masses in the order "ACDEFGHIKLMNPQRSTVWY", for engines that write a
// modified residue's whole mass ("M[147]").
constexpr double kResidueMass[kStandardResidueNum] = {
    71.037114,  103.009185, 115.026943, 129.042593, 147.068414, 57.021464,  137.058912,
    113.084064, 128.094963, 113.084064, 131.040485, 114.042927, 97.052764,  128.058578,
    156.101111, 87.032028,  101.047679, 99.068414,  186.079313, 163.063329};
constexpr double kHydrogenMass = 1.007825;

// Matches exactly, case included. A name in the two lists above that differs from its spelling in
// kKnown would come out as unknown.
const CKnownModification* ByName(std::string_view strName)
{
    for (const CKnownModification& known : kKnown) {
        if (strName == known.m_pName) {
            return &known;
        }
    }
    return nullptr;
}

// The known modification within dTolerance of dMass, the closest.
const CKnownModification* ByMass(double dMass, double dTolerance)
{
    const CKnownModification* pBest = nullptr;
    for (const CKnownModification& known : kKnown) {
        const double dOff = std::fabs(known.m_dMass - dMass);
        // The strict comparison keeps the earlier row on a tie.
        if (dOff <= dTolerance && (pBest == nullptr || dOff < std::fabs(pBest->m_dMass - dMass))) {
            pBest = &known;
        }
    }
    return pBest;
}

// One bracketed token (without its brackets) where it stands: on residue cResidue, or at the
// N-terminus (cResidue 0). Null: a modification this program does not know. *pbTerminus is set for
// a token that only names the terminus itself (FragPipe's c[17], n[1]). bWholeMass: the number is the
// modified terminus's whole mass (FragPipe's n[43]), not the shift.
const CKnownModification* Identify(std::string_view strToken, char cResidue, bool bWholeMass, bool* pbTerminus)
{
    *pbTerminus = false;
    std::string strLower;
    for (char c : strToken) {
        strLower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    while (!strLower.empty() && strLower.front() == ' ') {
        strLower.erase(0, 1);
    }
    // An accession decides alone: "unimod:35" is Oxidation, and one that is not in the table gives
    // null without a try at mass or name.
    if (strLower.rfind("unimod:", 0) == 0) {
        int iAccession = 0;
        const char* pBegin = strLower.data() + 7;
        const auto [pEnd, ec] = std::from_chars(pBegin, strLower.data() + strLower.size(), iAccession);
        if (ec == std::errc() && pEnd != pBegin) {
            for (const CKnownModification& known : kKnown) {
                if (known.m_iUnimod == iAccession) {
                    return &known;
                }
            }
        }
        return nullptr;
    }
    // from_chars accepts a minus sign but no plus, so the plus is stepped over.
    const char* pBegin = strLower.data() + (!strLower.empty() && strLower.front() == '+' ? 1 : 0);
    double dValue = 0.0;
    const auto [pEnd, ec] = std::from_chars(pBegin, strLower.data() + strLower.size(), dValue);
    if (ec == std::errc() && pEnd == strLower.data() + strLower.size() && pEnd != pBegin) {
        // A nominal mass matches within half a dalton, a decimal one within 0.02.
        const bool bNominal = strLower.find('.') == std::string::npos;
        // So "16" finds Oxidation at 15.994915, 0.005 away, while "16.1" finds nothing.
        const double dTolerance = bNominal ? 0.5 : 0.02;
        // A shift is tried first unless the caller knows better. For n[43] that would give
        // Carbamyl at 43.005814; taken as a whole mass, 43 - 1.007825 = 41.992 gives Acetyl.
        if (!bWholeMass) {
            if (const CKnownModification* pDelta = ByMass(dValue, dTolerance)) {
                return pDelta;
            }
        }
        // A sign marks a shift, so a signed number that matched none is not tried as a whole mass.
        const bool bSigned = strLower.front() == '+' || strLower.front() == '-';
        if (bSigned) {
            return nullptr;
        }
        // The whole mass of the modified residue, or of the modified N-terminus (its hydrogen).
        const int iResidue = cResidue == 0 ? -1 : StandardResidueIndex(cResidue);
        const double dBase = iResidue >= 0 ? kResidueMass[iResidue] : kHydrogenMass;
        // Null is returned here as for an unknown modification; the flag is what tells the caller
        // that the terminus is bare.
        if (cResidue == 0 && std::fabs(dValue - kHydrogenMass) <= dTolerance) {
            *pbTerminus = true;
            return nullptr;
        }
        // For M[147], 147 - 131.040485 = 15.9595 lies within 0.5 of Oxidation. A letter without a
        // standard mass gives null, since there is nothing to subtract.
        return iResidue >= 0 || cResidue == 0 ? ByMass(dValue - dBase, dTolerance) : nullptr;
    }
    for (const CNamed& named : kShortNames) {
        if (strLower == named.m_pText) {
            return ByName(named.m_pName);
        }
    }
    for (const CNamed& named : kNameStarts) {
        if (strLower.rfind(named.m_pText, 0) == 0) {
            return ByName(named.m_pName);
        }
    }
    return nullptr;
}

} // namespace

// On false the form may already hold part of the sequence, as for a string that breaks off inside
// a bracket, so the result has to be tested before the form is used.
bool ReadPeptideForm(std::string_view strModified, CPeptideForm& form)
{
    form = CPeptideForm();
    std::string_view str = DropPeptideFlanks(strModified);
    // The size test keeps a lone underscore from being taken as both ends.
    if (str.size() >= 2 && str.front() == '_' && str.back() == '_') {
        str = str.substr(1, str.size() - 2);
    }
    // The names shown after each residue (index 0: the N-terminus, i + 1: residue i).
    std::vector<std::string> vShown(1);
    bool bCTerminal = false;
    bool bWholeMass = false;
    for (size_t i = 0; i < str.size(); ++i) {
        const char c = str[i];
        if (IsResidueLetter(c)) {
            form.m_strSequence.push_back(c);
            // Keeps vShown one longer than the sequence, which the final loop relies on, and makes
            // vShown.back() the place of the latest residue.
            vShown.emplace_back();
            continue;
        }
        if (c == '[' || c == '(') {
            const char cClose = c == '[' ? ']' : ')';
            int iDepth = 1;
            size_t j = i + 1;
            // Counts nested brackets of the same kind, so that "(Oxidation (M))" is one token. The
            // loop leaves j one past the closing bracket.
            for (; j < str.size() && iDepth > 0; ++j) {
                iDepth += str[j] == c ? 1 : (str[j] == cClose ? -1 : 0);
            }
            if (iDepth > 0) {
                return false;
            }
            // Leaves out both brackets: for "(ox)" at i = 1, j is 5 and the length 5 - 1 - 2 = 2.
            const std::string_view strToken = str.substr(i + 1, j - i - 2);
            // Stays on the closing bracket, because the loop's own increment steps past it.
            i = j - 1;
            const char cResidue = bCTerminal || form.m_strSequence.empty() ? 0 : form.m_strSequence.back();
            bool bTerminus = false;
            // At the C-terminus 'X' stands in for the residue, since 0 would mean the N-terminus
            // and the last residue's letter would have its mass subtracted.
            const CKnownModification* pKnown = Identify(strToken, bCTerminal ? 'X' : cResidue, bWholeMass, &bTerminus);
            // The flag holds for one token; left set, it would keep later residues from matching
            // by shift.
            bWholeMass = false;
            // These tokens describe an unmodified end and would otherwise be counted as Other.
            if (bTerminus || (bCTerminal && pKnown == nullptr && (strToken == "17" || strToken == "+0"))) {
                continue;
            }
            // C[160] ends here as Carbamidomethyl, 160 - 103.009185 = 56.99, and so gives the same
            // form as a bare C.
            if (pKnown != nullptr && pKnown->m_iKind == kNoFeature) {
                continue;
            }
            const int iKind = pKnown != nullptr ? pKnown->m_iKind : Kind(EModification::Other);
            ++form.m_aModificationNum[static_cast<size_t>(iKind)];
            vShown.back() += '[';
            // Unknown modifications share one count, but their tokens keep the texts of different
            // ones apart.
            vShown.back() += pKnown != nullptr ? std::string(pKnown->m_pName) : std::string(strToken);
            vShown.back() += ']';
            continue;
        }
        const bool bBracketNext = i + 1 < str.size() && (str[i + 1] == '[' || str[i + 1] == '(');
        const bool bBracketBefore = i > 0 && (str[i - 1] == ']' || str[i - 1] == ')');
        if (c == 'c' && bBracketNext) {
            bCTerminal = true; // FragPipe's C-terminal mass: c[17] is the terminus itself
            continue;
        }
        if (c == 'n' && bBracketNext) {
            bWholeMass = true;
            continue;
        }
        // A dash is accepted only beside a bracket. In "[Acetyl]-PEK" no residue has been read
        // yet, so it just ends the N-terminal part; in "PEK-[...]" it makes the next token
        // C-terminal.
        if (c == '-' && (bBracketBefore || bBracketNext)) {
            bCTerminal = !form.m_strSequence.empty() && bBracketNext;
            continue;
        }
        // Any other character rejects the whole string rather than being dropped from the
        // sequence.
        return false;
    }
    if (form.m_strSequence.empty()) {
        return false;
    }
    // The dash keeps an N-terminal modification apart from the first residue: "(ac)M(ox)K" becomes
    // "[Acetyl]-M[Oxidation]K".
    if (!vShown[0].empty()) {
        form.m_strText = vShown[0] + "-";
    }
    for (size_t i = 0; i < form.m_strSequence.size(); ++i) {
        form.m_strText += form.m_strSequence[i];
        form.m_strText += vShown[i + 1];
    }
    return true;
}
