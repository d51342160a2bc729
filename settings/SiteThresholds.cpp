/*
 * Both checks return the parameter's name instead of a flag, so that a caller can quote it in an
 * error.
 */
#include "settings/SiteThresholds.h"

std::string UnseenCleavageThreshold(const CSiteThresholds& thresholds)
{
    if (thresholds.m_iMinLeft < 1) {
        return "MinLeft";
    }
    return thresholds.m_iMinRight < 1 ? "MinRight" : "";
}

std::string UnseenMissedThreshold(const CSiteThresholds& thresholds)
{
    return thresholds.m_iMinMiss < 1 ? "MinMiss" : "";
}
