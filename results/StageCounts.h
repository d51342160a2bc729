#pragma once
// The counts a run's stages give as they go, from the peptide table to the detectability training
// lists, and the facts later programs need of the run's steps (the peptide table it read, the
// peptide lengths its digestion kept). The run writes them into RunSummary.json under "stageCounts";
// the QC report and the detectability tools read them from there. Log.txt says the same in words for
// people: it is no interface, and no program reads it.
#include <istream>
#include <string>

#include <nlohmann/json.hpp>

// The summary's key of the stage counts.
inline constexpr const char* kStageCountsKey = "stageCounts";

class CStageCounts {
public:
    // -1 for a count the run did not reach (it stopped before the stage).
    long long m_iGroupUniquePeptides = -1;
    long long m_iProteinGroups = -1;
    long long m_iProteinsWithSequence = -1;
    long long m_iKeptProteins = -1;
    long long m_iCleavageSites = -1;
    long long m_iMissedSites = -1;
    long long m_iDigestedPeptides = -1;
    long long m_iHighPeptides = -1;
    long long m_iLowPeptides = -1;
    // The length range of the digested peptides (that of the identified ones); -1 before the digestion.
    int m_iMinPeptideLength = -1;
    int m_iMaxPeptideLength = -1;
    // The peptide table as the run opened it, relative to the run's working directory.
    std::string m_strPeptideTablePath;
    // The result directory as the parameter file wrote it (the summary's "resultDirectory").
    std::string m_strResultPathAsWritten;
};

// The value of the summary's "stageCounts" key: every count the run reached, the peptide table and
// the digestion's length range; counts of stages the run did not reach are left out.
nlohmann::ordered_json StageCountsJson(const CStageCounts& counts);

// The stage counts of a RunSummary.json text. False, with the counts left at -1, when the text is no
// JSON object or has no "stageCounts" (a summary of a run of an older version); a count that is
// there but no whole number is left at -1 too.
bool ReadStageCounts(std::istream& isSummary, CStageCounts& counts);
