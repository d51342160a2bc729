#pragma once
// The thresholds that make a K/R position a clear example for the cleavage model, and the rule that
// applies them. The run counts observations per residue of its proteins, the table trainer per site
// of a peptide table; both classify with this one rule.
#include <cstdint>
#include <string>

// Spectral-count-weighted observations of one site: peptides ending at it (left), starting right
// after it (right) and running across it (missed).
class CSiteObservations {
public:
    std::int64_t m_iLeft = 0;
    std::int64_t m_iRight = 0;
    std::int64_t m_iMissed = 0;
};

// The six thresholds of the parameter file, with the values of the bundled example.
class CSiteThresholds {
public:
    int m_iMinLeft = 2;
    int m_iMinRight = 2;
    int m_iMaxMiss = 0;
    int m_iMinMiss = 2;
    int m_iMaxLeft = 0;
    int m_iMaxRight = 0;

    // A clear cleavage site: peptides end at it and others start right after it often enough, and
    // few run across it.
    bool IsClearCleavageSite(const CSiteObservations& obs) const
    {
        return obs.m_iLeft >= m_iMinLeft && obs.m_iRight >= m_iMinRight && obs.m_iMissed <= m_iMaxMiss;
    }
    // A clear missed site: peptides run across it often enough, and few end at it or start after it.
    bool IsClearMissedSite(const CSiteObservations& obs) const
    {
        return obs.m_iMissed >= m_iMinMiss && obs.m_iLeft <= m_iMaxLeft && obs.m_iRight <= m_iMaxRight;
    }
};

// The six thresholds by name: the parameter file's key, the trainer's option and the member they set,
// in the order of the trainer's options. Every file takes a threshold's key from this table.
enum class ESiteThreshold { MinLeft, MinRight, MaxMiss, MinMiss, MaxLeft, MaxRight };
inline constexpr int kSiteThresholdNum = 6;

class CSiteThresholdKey {
public:
    const char* m_pName;
    const char* m_pOption;
    int CSiteThresholds::*m_pMember;
};

// The key of a threshold; SiteThresholdKeys()[i] is that of the i-th threshold in the order above.
const CSiteThresholdKey* SiteThresholdKeys();
const CSiteThresholdKey& SiteThresholdKey(ESiteThreshold eThreshold);

// The first of MinLeft and MinRight that is below 1, or "" when both are at least 1: a clear cleavage
// site must be seen as the end of one peptide and the start of another, or it cannot be told from
// any other K or R.
std::string UnseenCleavageThreshold(const CSiteThresholds& thresholds);

// The same for MinMiss: a site counted from a peptide table exists only where peptides were seen, so
// a clear missed site there must be run across at least once. (A run's positions are every residue
// of its proteins, and a run has always accepted any MinMiss.)
std::string UnseenMissedThreshold(const CSiteThresholds& thresholds);
