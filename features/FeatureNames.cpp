/*
 * Gives every value of a detectability row its column name and checks whether a given name fits a
 * given column. The names are joined group by group in the order of the calculator's positions,
 * and compile-time checks tie the group sizes to those positions. Names of the amino-acid index
 * columns depend on the identifiers that were loaded, so the check accepts any name of the right
 * form there and compares exactly everywhere else.
 */
#include "features/FeatureNames.h"

#include <iterator>

#include "common/Number.h"

namespace {
// The composition alphabet of the calculator, one fraction per letter.
constexpr const char* kCompositionAlphabet = "ACDEFGHIKLMNPQRSTVWY";
// The builder and the check share this prefix and suffix, so a change here keeps the two in step.
constexpr const char* kAAIndexPrefix = "AAindex_";
constexpr const char* kAAIndexSuffix = "_mean";

// The names of each group of values, in the order of the row.
constexpr const char* kLeadingPeptideNames[] = {"peptide_length", "peptide_inner_KR_count", "peptide_average_mass"};
// Eleven names for positions 567 to 577; a name added or removed here breaks the assertion on
// kPosFlexibility.
constexpr const char* kPeptideCountNames[] = {"peptide_net_charge_pH7",
                                              "peptide_count_nonpolar_FALMIWPV",
                                              "peptide_count_polar_DERKHCGQNSYT",
                                              "peptide_count_polar_uncharged_CGQNSYT",
                                              "peptide_count_charged_DERKH",
                                              "peptide_count_basic_RKH",
                                              "peptide_count_uncharged_not_DEHKR",
                                              "peptide_fraction_MILKRFYW",
                                              "peptide_fraction_CPTDNAGS",
                                              "peptide_mean_residue_mass",
                                              "peptide_composition_entropy_bits_x1000"};
// Features of the extended sequence: the peptide with up to 15 residues of its protein each side.
constexpr const char* kWindowNames[] = {"window_flexibility", "window_hydrophobic_moment_w11_100deg",
                                        "window_hydrophobic_moment_w11_160deg", "window_hydrophobic_moment_w11_120deg",
                                        "window_profile_probability"};
constexpr int kLinearProfileScoreNum = 4;
constexpr const char* kCleavageName = "cleavage_probability";

// Takes the array by reference so that its length is deduced at compile time; a plain pointer
// would not compile. The int result matches the position constants it is added to.
template <typename T, int N> constexpr int Count(const T (&)[N])
{
    return N;
}

// Each group starts where the calculator writes it, and the names fill the row exactly.
static_assert(Count(kLeadingPeptideNames) == CFeatureCalculator::kPosComposition);
static_assert(CFeatureCalculator::kPosComposition + CFeatureCalculator::kResidueNum == CFeatureCalculator::kPosAAIndexMeans);
// With 544 index rows: 23 + 544 = 567.
static_assert(CFeatureCalculator::kPosAAIndexMeans + CFeatureCalculator::kAAIndexNum == CFeatureCalculator::kPosNetCharge);
static_assert(CFeatureCalculator::kPosNetCharge + Count(kPeptideCountNames) == CFeatureCalculator::kPosFlexibility);
static_assert(CFeatureCalculator::kPosFlexibility + Count(kWindowNames) == CFeatureCalculator::kPosLinearProfileScores);
// The four scores fill positions 583 to 586, which puts the cleavage value at column 587, just
// behind the calculator's own features.
static_assert(CFeatureCalculator::kPosLinearProfileScores + kLinearProfileScoreNum == kCleavageValueColumn);
static_assert(kCleavageValueColumn + 1 == kDetectabilityRowValueNum);

bool IsAAIndexColumn(int iColumn)
{
    return iColumn >= CFeatureCalculator::kPosAAIndexMeans && iColumn < CFeatureCalculator::kPosNetCharge;
}

bool StartsWith(const std::string& str, const std::string& strPrefix)
{
    // compare clamps the length to what str holds, so a string shorter than the prefix is simply
    // unequal.
    return str.compare(0, strPrefix.size(), strPrefix) == 0;
}

bool EndsWith(const std::string& str, const std::string& strSuffix)
{
    // The size test must come first: for a shorter string the subtraction would wrap around and
    // compare would throw std::out_of_range.
    return str.size() >= strSuffix.size() && str.compare(str.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

} // namespace

std::vector<std::string> DetectabilityValueNames(const CFeatureCalculator& calculator)
{
    return DetectabilityValueNames(calculator.m_vAAIndexIds);
}

// Appends the groups in row order, so the position of a name in the result is its column number.
// Reordering the appends would mislabel columns without failing any assertion, because those check
// only the sizes.
std::vector<std::string> DetectabilityValueNames(const std::vector<std::string>& vAAIndexIds)
{
    std::vector<std::string> vNames;
    vNames.reserve(kDetectabilityRowValueNum);
    // Features of the peptide alone.
    vNames.insert(vNames.end(), std::begin(kLeadingPeptideNames), std::end(kLeadingPeptideNames));
    for (const char* p = kCompositionAlphabet; *p != '\0'; ++p) {
        vNames.push_back(std::string("peptide_fraction_") + *p);
    }
    // Runs over all table rows rather than over the identifiers, so a short or empty list still
    // yields the full number of names and later columns do not shift. A row without an identifier
    // is named by its 1-based number: r = 0 becomes "AAindex_row1_mean" in column 23.
    for (int r = 0; r < CFeatureCalculator::kAAIndexNum; ++r) {
        const bool bHasId = static_cast<size_t>(r) < vAAIndexIds.size() && !vAAIndexIds[r].empty();
        vNames.push_back(kAAIndexPrefix + (bHasId ? vAAIndexIds[r] : "row" + IntToString(r + 1)) + kAAIndexSuffix);
    }
    vNames.insert(vNames.end(), std::begin(kPeptideCountNames), std::end(kPeptideCountNames));
    vNames.insert(vNames.end(), std::begin(kWindowNames), std::end(kWindowNames));
    for (int i = 1; i <= kLinearProfileScoreNum; ++i) {
        vNames.push_back("window_linear_profile_score_" + IntToString(i));
    }
    vNames.emplace_back(kCleavageName);
    return vNames;
}

bool IsDetectabilityValueName(int iColumn, const std::string& strName)
{
    // Also guards the indexing of vNames at the end.
    if (iColumn < 0 || iColumn >= kDetectabilityRowValueNum) {
        return false;
    }
    if (IsAAIndexColumn(iColumn)) {
        const std::string strPrefix = kAAIndexPrefix;
        const std::string strSuffix = kAAIndexSuffix;
        // The strict comparison demands at least one character between prefix and suffix, so
        // "AAindex__mean" is refused.
        return strName.size() > strPrefix.size() + strSuffix.size() && StartsWith(strName, strPrefix) &&
               EndsWith(strName, strSuffix);
    }
    // Built once, on the first call that gets here. An empty identifier list is enough, because
    // the index columns, the only ones that depend on it, have already returned above.
    static const std::vector<std::string> vNames = DetectabilityValueNames(std::vector<std::string>());
    return strName == vNames[iColumn];
}
