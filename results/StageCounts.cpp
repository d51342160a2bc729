/*
 * Turns stage counts into a JSON object and reads them back from a whole run summary. One table of
 * key names and member pointers drives both directions, so a count added there is both written and
 * read. A value not reached is -1 in memory and absent from the JSON. The reader skips an entry of
 * the wrong type and goes on with the rest.
 */
#include "results/StageCounts.h"

#include <limits>

namespace {

// The counts by their names in the summary, in the order of the run's steps.
struct CCountKey {
    const char* m_pName;
    // A pointer to member, so that counts.*key.m_pCount reaches the same field in whichever object
    // is written or filled.
    long long CStageCounts::*m_pCount;
};
// The names are the file format: after a rename, summaries already written give -1 for that count.
constexpr CCountKey kCountKeys[] = {
    {"groupUniquePeptides", &CStageCounts::m_iGroupUniquePeptides},
    {"proteinGroups", &CStageCounts::m_iProteinGroups},
    {"proteinsWithSequence", &CStageCounts::m_iProteinsWithSequence},
    {"proteinsKept", &CStageCounts::m_iKeptProteins},
    {"missedSites", &CStageCounts::m_iMissedSites},
    {"cleavageSites", &CStageCounts::m_iCleavageSites},
    {"digestedPeptides", &CStageCounts::m_iDigestedPeptides},
    {"highDetectabilityPeptides", &CStageCounts::m_iHighPeptides},
    {"lowDetectabilityPeptides", &CStageCounts::m_iLowPeptides},
};

// A whole number that fits T; anything else leaves value as it is.
template <typename T> void ReadWhole(const nlohmann::json& object, const char* pName, T& value)
{
    const auto it = object.find(pName);
    // A number written as 3.0 is a float to the parser and is passed over too.
    if (it == object.end() || !it->is_number_integer()) {
        return;
    }
    const long long iValue = it->get<long long>();
    // The range is tested before narrowing: for an int, 3000000000 is ignored rather than wrapped.
    if (iValue >= 0 && iValue <= static_cast<long long>(std::numeric_limits<T>::max())) {
        value = static_cast<T>(iValue);
    }
}

} // namespace

nlohmann::ordered_json StageCountsJson(const CStageCounts& counts)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (!counts.m_strPeptideTablePath.empty()) {
        json["peptideTable"] = counts.m_strPeptideTablePath;
    }
    for (const CCountKey& key : kCountKeys) {
        // Zero is written, since it means the stage ran and found nothing.
        if (counts.*key.m_pCount >= 0) {
            json[key.m_pName] = counts.*key.m_pCount;
        }
    }
    if (counts.m_iMinPeptideLength >= 0 && counts.m_iMaxPeptideLength >= 0) {
        json["digestedPeptideLengths"] = {{"min", counts.m_iMinPeptideLength}, {"max", counts.m_iMaxPeptideLength}};
    }
    return json;
}

bool ReadStageCounts(std::istream& isSummary, CStageCounts& counts)
{
    // Cleared first, so that a false return cannot leave counts of an earlier read behind.
    counts = CStageCounts();
    // With exceptions off, broken text gives a discarded value, which is no object, so the next
    // test covers it as well.
    const nlohmann::json summary = nlohmann::json::parse(isSummary, nullptr, false);
    if (!summary.is_object()) {
        return false;
    }
    const auto itStages = summary.find(kStageCountsKey);
    if (itStages == summary.end() || !itStages->is_object()) {
        return false;
    }
    const nlohmann::json& stages = *itStages;
    for (const CCountKey& key : kCountKeys) {
        ReadWhole(stages, key.m_pName, counts.*key.m_pCount);
    }
    const auto itTable = stages.find("peptideTable");
    if (itTable != stages.end() && itTable->is_string()) {
        counts.m_strPeptideTablePath = itTable->get<std::string>();
    }
    const auto itLengths = stages.find("digestedPeptideLengths");
    if (itLengths != stages.end() && itLengths->is_object()) {
        ReadWhole(*itLengths, "min", counts.m_iMinPeptideLength);
        ReadWhole(*itLengths, "max", counts.m_iMaxPeptideLength);
    }
    // This one stands at the top level of the summary, not among the stage counts, and
    // StageCountsJson does not write it.
    const auto itDirectory = summary.find("resultDirectory");
    if (itDirectory != summary.end() && itDirectory->is_string()) {
        counts.m_strResultPathAsWritten = itDirectory->get<std::string>();
    }
    return true;
}
