/*
 * Turns one peptide into the precursor and fragment m/z pairs to measure, and parses the option
 * values that steer the choice. DesignPeptideAssay asks PrecursorCharges which charges fall in the
 * precursor window, has UsableIons list each charge's fragments in order of preference, cuts that
 * list to the wanted number and, for a labelled C-terminus, derives a heavy twin from the finished
 * light precursor. A peptide without a usable precursor is not an error: it comes back with no
 * precursors and a reason, whereas a bad option value throws CAssayError.
 */
#include "assay/AssayTransitions.h"

#include <algorithm>
#include <cmath>

#include "assay/AssayRules.h"
#include "common/Number.h"

namespace {

// The singly charged b or y ion of iNumber residues.
double IonMz(std::string_view strPeptide, char cType, int iNumber, const CResidueMasses& masses, bool bCarbamidomethyl)
{
    // iNumber must lie between 1 and the peptide's length, because size() - n is unsigned and
    // would wrap. Allowed in UsableIons keeps it below the length.
    const std::size_t n = static_cast<std::size_t>(iNumber);
    if (cType == 'y') {
        // A y ion keeps the C-terminus and with it the peptide's water; a b ion lacks it, so the
        // sum below adds the proton alone.
        return ResidueSum(strPeptide.substr(strPeptide.size() - n), masses, bCarbamidomethyl) + masses.Water() +
               masses.Proton();
    }
    return ResidueSum(strPeptide.substr(0, n), masses, bCarbamidomethyl) + masses.Proton();
}

// Whether the ion comes from the bond N-terminal to a proline: the gas-phase cleavage there is the
// most favoured of the backbone, so such a y ion (starting with P) is usually the spectrum's tallest.
bool BeforeProline(std::string_view strPeptide, char cType, int iNumber)
{
    // Both series are tested for the same bond: in AGLPEK, y3 (PEK) starts with the P, and b3
    // (AGL) is followed by it at index 3. A b ion of the full length would index past the end, so
    // iNumber must stay below the length.
    const std::size_t n = static_cast<std::size_t>(iNumber);
    return cType == 'y' ? strPeptide[strPeptide.size() - n] == 'P' : strPeptide[n] == 'P';
}

// Both ends of the product window count as inside, but the precursor bound is strict. Fragments
// above the precursor's m/z are the more specific ones, since a singly charged background ion of
// the same m/z cannot yield a heavier fragment.
bool Usable(double dMz, double dPrecursorMz, const CIonSettings& settings)
{
    return dMz > dPrecursorMz && dMz >= settings.m_dProductMzMin && dMz <= settings.m_dProductMzMax;
}

std::string Range(double dMin, double dMax)
{
    return FormatDouble(dMin) + "-" + FormatDouble(dMax);
}

} // namespace

// The result says whether b ions are wanted besides the y ions. The match is exact, so "b" alone,
// "Y" or "y, b" with a space throws.
bool ParseIonTypes(const std::string& strValue)
{
    if (strValue == "y") {
        return false;
    }
    if (strValue == "b,y" || strValue == "y,b") {
        return true;
    }
    throw CAssayError("--ions " + strValue + ": give y or b,y");
}

int ParseMinIon(const std::string& strValue)
{
    // One leading letter is dropped and does not select a series: "b4", "y4" and "4" all give 4,
    // which UsableIons applies to y and b ions alike.
    const std::string strNumber =
        !strValue.empty() && (strValue[0] == 'y' || strValue[0] == 'b') ? strValue.substr(1) : strValue;
    // The checks before std::stoi keep it from failing: at most three digits cannot overflow an
    // int, and the digit test refuses the signs and spaces that stoi would accept. A lone "y"
    // leaves an empty string and throws.
    if (strNumber.empty() || strNumber.size() > 3 || strNumber.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(strNumber) < 1) {
        throw CAssayError("--min-ion " + strValue + ": give the smallest ion as y3 (or 3), 1 or more");
    }
    return std::stoi(strNumber);
}

// Reads letter by letter and ignores commas, so "K,R", "kr" and "R,K" mean the same. Both flags
// are reset first, so nothing set earlier survives.
void ParseHeavyResidues(const std::string& strValue, bool& bHeavyK, bool& bHeavyR)
{
    bHeavyK = false;
    bHeavyR = false;
    for (const char c : strValue) {
        if (c == 'K' || c == 'k') {
            bHeavyK = true;
        } else if (c == 'R' || c == 'r') {
            bHeavyR = true;
        } else if (c != ',') {
            throw CAssayError("--heavy " + strValue + ": give K, R or K,R (Lys +8.014199, Arg +10.008269)");
        }
    }
    // Reached with neither flag set when the value is empty or holds commas only.
    if (!bHeavyK && !bHeavyR) {
        throw CAssayError("--heavy " + strValue + ": give K, R or K,R (Lys +8.014199, Arg +10.008269)");
    }
}

double HeavyLabel(std::string_view strPeptide, const CResidueMasses& masses, const CIonSettings& settings)
{
    // The blank stands in for an empty peptide, on which back() is undefined; it matches neither
    // residue and gives 0.
    const char c = strPeptide.empty() ? ' ' : strPeptide.back();
    return c == 'K' && settings.m_bHeavyK   ? masses.HeavyLysine()
           : c == 'R' && settings.m_bHeavyR ? masses.HeavyArginine()
                                            : 0.0;
}

std::vector<int> PrecursorCharges(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl,
                                  const std::vector<int>& vObservedCharges, const CIonSettings& settings)
{
    static const std::vector<int> vDefault = {2, 3};
    std::vector<int> vCharges;
    // The order of the input is kept, as it is the order of preference in the finished assay. The
    // defaults serve only when nothing was observed: observed charges that all miss the window
    // give an empty result, not 2 and 3.
    for (const int iCharge : vObservedCharges.empty() ? vDefault : vObservedCharges) {
        if (iCharge < 1) {
            continue;
        }
        const double dMz = PrecursorMz(strPeptide, masses, bCarbamidomethyl, iCharge);
        if (dMz >= settings.m_dPrecursorMzMin && dMz <= settings.m_dPrecursorMzMax) {
            vCharges.push_back(iCharge);
        }
    }
    return vCharges;
}

std::vector<CTransition> UsableIons(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl,
                                    int iCharge, const CIonSettings& settings, const std::vector<CLibraryIon>* pLibrary)
{
    std::vector<CTransition> vIons;
    const int iLength = static_cast<int>(strPeptide.size());
    const double dPrecursorMz = PrecursorMz(strPeptide, masses, bCarbamidomethyl, iCharge);
    const auto Make = [&](char cType, int iNumber) {
        CTransition transition;
        transition.m_iPrecursorCharge = iCharge;
        transition.m_dPrecursorMz = dPrecursorMz;
        transition.m_cIonType = cType;
        transition.m_iIonLength = iNumber;
        transition.m_dProductMz = IonMz(strPeptide, cType, iNumber, masses, bCarbamidomethyl);
        return transition;
    };
    // The upper bound leaves out the ion of the full length, which would be the uncleaved peptide,
    // and keeps the indexing in BeforeProline in range.
    const auto Allowed = [&](char cType, int iNumber) {
        return (cType == 'y' || (cType == 'b' && settings.m_bBIons)) && iNumber >= settings.m_iMinIon && iNumber < iLength;
    };
    if (pLibrary != nullptr) {
        // The library's ions, most intense first; its m/z values are rounded and may use other
        // masses, so the list's own are computed.
        for (const CLibraryIon& ion : *pLibrary) {
            // IonMz computes singly charged ions only, so a library ion of another charge has no
            // m/z here and is passed over.
            if (ion.m_iCharge != 1 || !Allowed(ion.m_cType, ion.m_iNumber)) {
                continue;
            }
            CTransition transition = Make(ion.m_cType, ion.m_iNumber);
            transition.m_dLibraryIntensity = ion.m_dIntensity;
            if (Usable(transition.m_dProductMz, dPrecursorMz, settings)) {
                vIons.push_back(transition);
            }
        }
        // The library's order is returned unsorted. If none of its ions is usable the list stays
        // empty; the computed series below is not tried instead.
        return vIons;
    }
    for (const char cType : {'y', 'b'}) {
        for (int iNumber = settings.m_iMinIon; iNumber < iLength; ++iNumber) {
            if (Allowed(cType, iNumber)) {
                CTransition transition = Make(cType, iNumber);
                if (Usable(transition.m_dProductMz, dPrecursorMz, settings)) {
                    vIons.push_back(transition);
                }
            }
        }
    }
    // Without measured intensities: the ion of a cut before P first, then the middle of the series
    // before its ends (the ends' ions are the short, unspecific ones and the long ones that fall
    // near the precursor); y before b, the longer ion on a tie.
    const double dMiddle = (settings.m_iMinIon + iLength - 1) / 2.0;
    // Tuples compare from left to right and false sorts before true, so the proline ion wins. For
    // 10 residues from y3 up, dMiddle is (3 + 10 - 1) / 2 = 6, and y ions alone come out as y6,
    // y7, y5, y8, y4, y9, y3. With b ions, b6 follows y6, and y7 and y5 precede b7 and b5.
    const auto Key = [&](const CTransition& t) {
        return std::make_tuple(!BeforeProline(strPeptide, t.m_cIonType, t.m_iIonLength), std::abs(t.m_iIonLength - dMiddle),
                               t.m_cIonType != 'y', -t.m_iIonLength);
    };
    std::stable_sort(vIons.begin(), vIons.end(),
                     [&](const CTransition& a, const CTransition& b) { return Key(a) < Key(b); });
    return vIons;
}

CPeptideAssay DesignPeptideAssay(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl,
                                 const std::vector<int>& vObservedCharges, const CIonSettings& settings,
                                 const CSpectralLibrary* pLibrary)
{
    CPeptideAssay assay;
    const std::vector<int> vCharges = PrecursorCharges(strPeptide, masses, bCarbamidomethyl, vObservedCharges, settings);
    const std::string strWindow = Range(settings.m_dPrecursorMzMin, settings.m_dPrecursorMzMax);
    // m_bNoPrecursor separates this case from the one at the end, where charges fit the window but
    // had too few ions.
    if (vCharges.empty()) {
        assay.m_bNoPrecursor = true;
        if (vObservedCharges.empty()) {
            assay.m_strReason = "no charge 2 or 3 with m/z in " + strWindow;
        } else {
            std::string strObserved;
            for (const int iCharge : vObservedCharges) {
                strObserved += (strObserved.empty() ? "" : ",") + std::to_string(iCharge);
            }
            assay.m_strReason = "no observed charge (" + strObserved + ") with m/z in " + strWindow;
        }
        return assay;
    }
    const std::string strCanonical = pLibrary != nullptr ? CanonicalPeptide(strPeptide, bCarbamidomethyl) : "";
    const double dHeavyLabel = HeavyLabel(strPeptide, masses, settings);
    for (const int iCharge : vCharges) {
        // A null result, for a precursor the library does not hold, makes UsableIons fall back to
        // the computed order for this charge alone.
        const std::vector<CLibraryIon>* pIons = pLibrary != nullptr ? pLibrary->Find(strCanonical, iCharge) : nullptr;
        std::vector<CTransition> vIons = UsableIons(strPeptide, masses, bCarbamidomethyl, iCharge, settings, pIons);
        // Too few ions drop this charge only; the next one is still tried.
        if (static_cast<int>(vIons.size()) < settings.m_iMinTransitions) {
            continue;
        }
        // The list is sorted by preference, so cutting its tail keeps the best ions.
        if (static_cast<int>(vIons.size()) > settings.m_iTransitions) {
            vIons.resize(static_cast<std::size_t>(settings.m_iTransitions));
        }
        // The reference points into m_vPrecursors, and adding the heavy twin may move the
        // elements. So light is read only before that push_back, and heavy is a separate copy.
        CPrecursor& light = assay.m_vPrecursors.emplace_back();
        light.m_iCharge = iCharge;
        light.m_dMz = vIons.front().m_dPrecursorMz;
        light.m_bFromLibrary = pIons != nullptr;
        light.m_vTransitions = std::move(vIons);
        if (dHeavyLabel == 0.0) {
            continue;
        }
        // The standard's ions are the light ones; the y ions hold the labelled C-terminal residue,
        // the b ions (at most n-1 residues) do not.
        CPrecursor heavy = light;
        heavy.m_bHeavy = true;
        // The label's mass is shared by the precursor's charges, while the singly charged y ions
        // take it whole: with 8.014199 at charge 2, the precursor moves by 4.0070995 and each y
        // ion by 8.014199.
        heavy.m_dMz = light.m_dMz + dHeavyLabel / iCharge;
        for (CTransition& transition : heavy.m_vTransitions) {
            transition.m_bHeavy = true;
            transition.m_dPrecursorMz = heavy.m_dMz;
            transition.m_dProductMz += transition.m_cIonType == 'y' ? dHeavyLabel : 0.0;
        }
        assay.m_vPrecursors.push_back(std::move(heavy));
    }
    if (assay.m_vPrecursors.empty()) {
        assay.m_strReason = "fewer than " + std::to_string(settings.m_iMinTransitions) + " usable ions at every charge (" +
                            (settings.m_bBIons ? "b/y" : "y") + std::to_string(settings.m_iMinIon) +
                            " up, above the precursor m/z, product m/z in " +
                            Range(settings.m_dProductMzMin, settings.m_dProductMzMax) + ")";
    }
    return assay;
}
