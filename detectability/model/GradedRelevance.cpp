/*
 * Turns the spectral counts of each run's peptide table into small integer grades for the pooled
 * training and test rows. ReadRunSpectralCounts makes one map per run, and SetRelevanceGrades
 * looks each row up in the map at its run's number, so the maps must be passed in that numbering.
 */
#include "detectability/model/GradedRelevance.h"

#include <algorithm>

#include "common/Error.h"
#include "detectability/model/DroppedProteins.h"
#include "input/PeptideTable.h"
#include "input/Peptide.h"

unsigned char RelevanceGrade(bool bIdentified, int iSpectralCount)
{
    if (!bIdentified) {
        return 0;
    }
    int iGrade = 1;
    // Each halving that starts from 2 or more adds a grade. A count of 5 goes 5, 2, 1 and ends at
    // grade 3; 16 reaches grade 5, where the cap stops the loop; 1, 0 or less stays at 1.
    for (int iCount = iSpectralCount; iCount >= 2 && iGrade < kMaxRelevanceGrade; iCount /= 2) {
        ++iGrade;
    }
    return static_cast<unsigned char>(iGrade);
}

std::unordered_map<std::string, int> ReadRunSpectralCounts(const std::string& strResultDirectory, int iThreads,
                                                           CRunReporter& reporter)
{
    // This also checks the FASTA file, cleavage model and amino-acid indices, so a missing one
    // throws although only the peptide table is read here.
    const CRunInputs inputs = ReadRunInputs(strResultDirectory);
    // The peptide table is read whole: the digestion's lengths play no part in it.
    const CBasicParameters basicParameters = RunBasicParameters(inputs, 0, 0);
    std::vector<CPeptide> vIdentified;
    try {
        // The loader's console and log text is the run's, not the trainer's.
        CStandardErrorOnlyReporter silent(reporter);
        LoadIdentifiedPeptides(basicParameters, vIdentified, iThreads, silent);
    } catch (const CError& e) {
        throw CDetectabilityError(e.what());
    }
    std::unordered_map<std::string, int> mapCounts;
    for (const CPeptide& peptide : vIdentified) {
        // try_emplace leaves an existing entry alone, where an assignment would let a later row
        // replace the count.
        mapCounts.try_emplace(peptide.m_strSequence, peptide.m_iSpectralCount);
    }
    return mapCounts;
}

std::vector<unsigned char> RelevanceGrades(const std::vector<std::string>& vPeptides,
                                           const std::vector<unsigned char>& vLabels, const std::vector<int>& vRuns,
                                           const std::vector<std::unordered_map<std::string, int>>& vRunCounts)
{
    std::vector<unsigned char> vGrades(vLabels.size());
    for (size_t i = 0; i < vLabels.size(); ++i) {
        // at() throws std::out_of_range for a run number without a map, negative ones included.
        // vPeptides and vRuns are indexed unchecked and must be as long as vLabels.
        const std::unordered_map<std::string, int>& mapCounts = vRunCounts.at(static_cast<size_t>(vRuns[i]));
        const auto it = mapCounts.find(vPeptides[i]);
        // The label decides first: an unidentified row gets 0 even if its sequence has a count.
        vGrades[i] = RelevanceGrade(vLabels[i] != 0, it == mapCounts.end() ? 0 : it->second);
    }
    return vGrades;
}

void SetRelevanceGrades(CPooledRuns& pooled, const std::vector<std::unordered_map<std::string, int>>& vRunCounts)
{
    pooled.m_vTrainGrades = RelevanceGrades(pooled.m_vTrainPeptides, pooled.m_vTrainLabels, pooled.m_vTrainRuns, vRunCounts);
    pooled.m_vTestGrades = RelevanceGrades(pooled.m_vTestPeptides, pooled.m_vTestLabels, pooled.m_vTestRuns, vRunCounts);
}
