#pragma once
// The peptide table of the identification run: the group-unique peptides that make up the run's
// identified-peptide list, and every identified sequence, which marks digested peptides as seen.
#include <istream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/RunReporter.h"
#include "input/ExperimentalDesign.h"
#include "settings/BasicParameters.h"

class CPeptide;
class CProtein;

// The table in the identification directory: "Peptides.txt", or "peptides.txt" (the name the search
// engine writes) when no file of the first name exists.
std::string PeptideTablePath(const std::string& strIdentResultDirectoryPath);

// The loaders that take iThreadNum parse the table's rows on up to that many threads; what they read
// and report is the same for any count. Warnings and the loaders' progress lines go to the reporter.
void LoadIdentifiedPeptides(const CBasicParameters& basicParameters, std::vector<CPeptide>& vPeptides, int iThreadNum,
                            CRunReporter& reporter);
void LoadGroupUniquePeptides(const CExperimentalDesign& design, const CBasicParameters& basicParameters,
                             const std::string& strPath, std::vector<CPeptide>& vPeptides, int iThreadNum,
                             CRunReporter& reporter);
void LoadAllPeptides(const CBasicParameters& basicParameters, const std::string& strPath, std::vector<CPeptide>& vPeptides,
                     CRunReporter& reporter);
void MarkIdentifiedDigestedPeptides(const CBasicParameters& basicParameters, std::vector<CPeptide>& vDigestedPeptides,
                                    int iThreadNum, CRunReporter& reporter);

// The readers on an open stream (strPath names it in messages); used by the loaders above and by tests.
void ReadGroupUniquePeptides(const CExperimentalDesign& design, const CBasicParameters& basicParameters, std::istream& is,
                             const std::string& strPath, std::vector<CPeptide>& vPeptides, int iThreadNum,
                             CRunReporter& reporter);
void ReadAllPeptides(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                     std::vector<CPeptide>& vPeptides, CRunReporter& reporter);

// A set of peptide sequences held in one text, for lookups by sequence: Add every sequence, Seal once,
// then ask Contains.
class CSequenceSet {
public:
    void Add(std::string_view strSequence);
    void Seal();
    bool Contains(std::string_view strSequence) const;

private:
    std::string m_strText;
    std::vector<std::pair<size_t, size_t>> m_vSpans;
    std::unordered_set<std::string_view> m_setViews;
};

// The sequences of the rows ReadAllPeptides keeps (with its warnings), sealed.
void ReadIdentifiedSequences(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                             CSequenceSet& sequences, int iThreadNum, CRunReporter& reporter);
