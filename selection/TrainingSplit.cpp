#include "selection/TrainingSplit.h"
#include "input/Records.h"

#include <random>
#include <unordered_map>


std::vector<std::string> FilterIdentifiedPeptides(const std::vector<CProtein>& vProteins, std::vector<CPeptide>& vPeptides)
{
    std::unordered_map<std::string, int> mapPositions;
    for (size_t i = 0; i < vProteins.size(); ++i) {
        mapPositions.emplace(vProteins[i].m_strProteinName, static_cast<int>(i));
    }
    // The kept peptides move forward over the dropped ones, in order; the list then gives back the
    // room of the dropped ones, as it stays in memory for the rest of the run.
    std::vector<std::string> vDeletedNames;
    size_t iKept = 0;
    for (CPeptide& peptide : vPeptides) {
        const auto it = mapPositions.find(peptide.m_strProteinName);
        if (it == mapPositions.end()) {
            vDeletedNames.push_back(peptide.m_strProteinName);
            continue;
        }
        peptide.m_iProteinIndex = it->second;
        if (&vPeptides[iKept] != &peptide) {
            vPeptides[iKept] = std::move(peptide);
        }
        ++iKept;
    }
    vPeptides.erase(vPeptides.begin() + static_cast<std::ptrdiff_t>(iKept), vPeptides.end());
    vPeptides.shrink_to_fit();
    return vDeletedNames;
}


void SelectTrainProteins(std::vector<CProtein>& vProteins, CRunReporter& reporter)
{
    // A fixed seed: the same protein list always gives the same split.
    std::mt19937 generator(0);
    for (CProtein& protein : vProteins) {
        protein.m_bSelected = false;
    }
    const uint32_t n = static_cast<uint32_t>(vProteins.size());
    const uint32_t iTarget = n / 2;
    uint32_t iSelected = 0;
    // A protein that is already marked costs another draw. With n = 5 the target is 2; with n = 0
    // or 1 it is 0, so the remainder by n is never taken with n = 0.
    while (iSelected < iTarget) {
        const uint32_t k = static_cast<uint32_t>(generator()) % n;
        if (!vProteins[k].m_bSelected) {
            vProteins[k].m_bSelected = true;
            ++iSelected;
        }
    }
    reporter.Console("Select " + std::to_string(iSelected) + " proteins for training detectability model\n");
}
