/*
 * Turns a table's site counts into labelled, encoded sites and measures how well a linear model
 * ranks them. AllObservedSites builds the held-out sets; LeaveOneTableOutAllSites trains one model
 * per table on the pooled set and hands its weights to AllSitesAUC. The held-out sets and their
 * source numbers are matched by position, so both vectors must keep the same order.
 */
#include "cleavage/predictor/AllObservedSites.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

// The encoded values of site k, as one text: equal texts are sites the model cannot tell apart.
std::string SiteKey(const CCleavageTrainSet& set, std::size_t k)
{
    // m_vRowStart holds one entry more than there are sites, so k + 1 is valid for the last site
    // too. The centre residue is not encoded, so a K site and an R site with the same eight
    // neighbours get equal keys.
    return std::string(set.m_vOnes.begin() + static_cast<std::ptrdiff_t>(set.m_vRowStart[k]),
                       set.m_vOnes.begin() + static_cast<std::ptrdiff_t>(set.m_vRowStart[k + 1]));
}

} // namespace

CCleavageTrainSet AllObservedSites(const CTableSiteCounts& counts)
{
    std::vector<const std::string*> vKeys;
    vKeys.reserve(counts.m_mapSites.size());
    for (const auto& entry : counts.m_mapSites) {
        vKeys.push_back(&entry.first);
    }
    // The map's iteration order is unspecified; sorting the keys makes the site order
    // reproducible.
    std::sort(vKeys.begin(), vKeys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    CCleavageTrainSet set;
    for (const std::string* pKey : vKeys) {
        const CSiteObservations& seen = counts.m_mapSites.at(*pKey);
        if (seen.m_iLeft + seen.m_iRight + seen.m_iMissed == 0) {
            continue;
        }
        // One cut observation outweighs any number of missed ones: left 1, right 0, missed 40
        // still gives label 1.
        const unsigned char cLabel = seen.m_iLeft + seen.m_iRight > 0 ? 1 : 0;
        set.AddSite(cLabel, NineMerOnes(TableSiteNineMer(*pKey)));
    }
    return set;
}

double AllSitesAUC(const CCleavageTrainSet& sites, const std::vector<double>& vWeights, double dBias)
{
    if (sites.m_iPositiveNum == 0 || sites.m_iNegativeNum == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::vector<double> vScores;
    vScores.reserve(sites.SiteNum());
    for (std::size_t k = 0; k < sites.SiteNum(); ++k) {
        vScores.push_back(CleavageScore(sites, k, vWeights, dBias));
    }
    return RocAuc(vScores, sites.m_vLabels);
}

std::vector<CSourceTransfer> LeaveOneTableOutAllSites(const CCleavageTrainSet& pooled,
                                                      const std::vector<CCleavageTrainSet>& vAllSites,
                                                      const std::vector<std::size_t>& vTableSources, double dCost)
{
    std::vector<CSourceTransfer> vResults;
    for (std::size_t t = 0; t < vAllSites.size(); ++t) {
        const CCleavageTrainSet& held = vAllSites[t];
        CSourceTransfer transfer;
        transfer.m_iSource = vTableSources[t];
        transfer.m_iPositiveNum = held.m_iPositiveNum;
        transfer.m_iNegativeNum = held.m_iNegativeNum;
        // NaN stays in place on every branch below that only sets a note.
        transfer.m_dAUC = std::numeric_limits<double>::quiet_NaN();
        std::unordered_set<std::string> setHeld;
        for (std::size_t k = 0; k < held.SiteNum(); ++k) {
            setHeld.insert(SiteKey(held, k));
        }
        std::vector<std::size_t> vTrain;
        for (std::size_t k = 0; k < pooled.SiteNum(); ++k) {
            if (pooled.SourceOf(k) != vTableSources[t] && setHeld.count(SiteKey(pooled, k)) == 0) {
                vTrain.push_back(k);
            }
        }
        transfer.m_iTrainSiteNum = vTrain.size();
        std::vector<double> vWeights;
        double dBias = 0.0;
        std::string strError;
        // This test must come first: TrainCleavageWeights takes an empty row list as all sites,
        // which would train on the held-out table itself.
        if (vTrain.empty()) {
            transfer.m_strNote = "no other site to train on";
        } else if (!TrainCleavageWeights(pooled, vTrain, dCost, vWeights, dBias, strError)) {
            transfer.m_strNote = strError;
        } else if (held.m_iPositiveNum == 0 || held.m_iNegativeNum == 0) {
            transfer.m_strNote = "the observed sites do not hold both classes";
        } else {
            transfer.m_dAUC = AllSitesAUC(held, vWeights, dBias);
        }
        // Pushed whether or not an AUC was computed, so result t belongs to table t.
        vResults.push_back(transfer);
    }
    return vResults;
}
