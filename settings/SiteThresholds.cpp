/*
 * Ties each site threshold to its file key, its option and its member through one table, which the
 * two checks also use to name a threshold that is below 1.
 */
#include "settings/SiteThresholds.h"

const CSiteThresholdKey* SiteThresholdKeys()
{
    // Entries must follow the order of ESiteThreshold, whose value is the index: MaxMiss is 2 and
    // so takes the third entry.
    static const CSiteThresholdKey aKeys[kSiteThresholdNum] = {
        {"MinLeft", "--min-left", &CSiteThresholds::m_iMinLeft},  {"MinRight", "--min-right", &CSiteThresholds::m_iMinRight},
        {"MaxMiss", "--max-miss", &CSiteThresholds::m_iMaxMiss},  {"MinMiss", "--min-miss", &CSiteThresholds::m_iMinMiss},
        {"MaxLeft", "--max-left", &CSiteThresholds::m_iMaxLeft},  {"MaxRight", "--max-right", &CSiteThresholds::m_iMaxRight},
    };
    return aKeys;
}

const CSiteThresholdKey& SiteThresholdKey(ESiteThreshold eThreshold)
{
    return SiteThresholdKeys()[static_cast<int>(eThreshold)];
}

std::string UnseenCleavageThreshold(const CSiteThresholds& thresholds)
{
    // Tested first, so MinLeft is named when both are below 1.
    if (thresholds.m_iMinLeft < 1) {
        return SiteThresholdKey(ESiteThreshold::MinLeft).m_pName;
    }
    return thresholds.m_iMinRight < 1 ? SiteThresholdKey(ESiteThreshold::MinRight).m_pName : "";
}

std::string UnseenMissedThreshold(const CSiteThresholds& thresholds)
{
    return thresholds.m_iMinMiss < 1 ? SiteThresholdKey(ESiteThreshold::MinMiss).m_pName : "";
}
