#include "features/FeatureNames.h"

#include "common/Number.h"

namespace {
// The composition alphabet of the calculator, one fraction per letter.
constexpr const char* kCompositionAlphabet = "ACDEFGHIKLMNPQRSTVWY";
} // namespace

std::vector<std::string> DetectabilityValueNames(const CFeatureCalculator& calculator)
{
    std::vector<std::string> vNames;
    vNames.reserve(CFeatureCalculator::kFeatureNum + 1);
    // Features of the peptide alone.
    vNames.emplace_back("peptide_length");
    vNames.emplace_back("peptide_inner_KR_count");
    vNames.emplace_back("peptide_average_mass");
    for (const char* p = kCompositionAlphabet; *p != '\0'; ++p) {
        vNames.push_back(std::string("peptide_fraction_") + *p);
    }
    for (int r = 0; r < CFeatureCalculator::kAAIndexNum; ++r) {
        const bool bHasId = static_cast<size_t>(r) < calculator.m_vAAIndexIds.size() &&
                            !calculator.m_vAAIndexIds[r].empty();
        vNames.push_back("AAindex_" + (bHasId ? calculator.m_vAAIndexIds[r] : "row" + IntToString(r + 1)) +
                         "_mean");
    }
    vNames.emplace_back("peptide_net_charge_pH7");
    vNames.emplace_back("peptide_count_nonpolar_FALMIWPV");
    vNames.emplace_back("peptide_count_polar_DERKHCGQNSYT");
    vNames.emplace_back("peptide_count_polar_uncharged_CGQNSYT");
    vNames.emplace_back("peptide_count_charged_DERKH");
    vNames.emplace_back("peptide_count_basic_RKH");
    vNames.emplace_back("peptide_count_uncharged_not_DEHKR");
    vNames.emplace_back("peptide_fraction_MILKRFYW");
    vNames.emplace_back("peptide_fraction_CPTDNAGS");
    vNames.emplace_back("peptide_mean_residue_mass");
    vNames.emplace_back("peptide_composition_entropy_bits_x1000");
    // Features of the extended sequence: the peptide with up to 15 residues of its protein each side.
    vNames.emplace_back("window_flexibility");
    vNames.emplace_back("window_hydrophobic_moment_w11_100deg");
    vNames.emplace_back("window_hydrophobic_moment_w11_160deg");
    vNames.emplace_back("window_hydrophobic_moment_w11_120deg");
    vNames.emplace_back("window_profile_probability");
    for (int i = 1; i <= 4; ++i) {
        vNames.push_back("window_linear_profile_score_" + IntToString(i));
    }
    vNames.emplace_back("cleavage_probability");
    return vNames;
}
