#pragma once
// The honest measure of a retention time model: every peptide is predicted by a model that saw no
// peptide of its protein. Peptides of one protein share sequence (missed cleavages nest them), so a
// model that learnt one of them predicts the others too well. Proteins joined by a shared peptide
// are one group, and whole groups are dealt to the folds as for the detectability model. A baseline
// goes through the same folds: a line fitted to the hydrophobicity sum.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "results/RetentionModelFiles.h"
#include "retention/RetentionModel.h"

class CProtein;

// The accessions that hold each peptide sequence.
class CPeptideProteins {
public:
    std::unordered_map<std::string, std::vector<std::string>> m_mapProteins;

    // Every protein of the database that holds each sequence (an exact substring).
    static CPeptideProteins FromFasta(const std::vector<std::string>& vSequences, const std::vector<CProtein>& vProteins);
    // The "Proteins" column (accessions separated by ';') of a peptide table's "Sequence" rows;
    // strPath names the table in messages. Throws a tool-input CError for a table without either column.
    static CPeptideProteins FromPeptideTable(const std::string& strText, const std::string& strPath);
};

// Each peptide's protein group (0 .. groups-1): proteins holding one peptide are joined; a sequence
// that no protein holds is a group of its own (its modified forms, given as the same plain sequence,
// share it). *pGroupNum gets the number of groups.
std::vector<int> PeptideGroups(const std::vector<std::string>& vSequences, const CPeptideProteins& proteins,
                               std::size_t* pGroupNum);

// The fold of each peptide: whole groups dealt to iFolds folds of about equal peptide counts.
std::vector<int> PeptideFolds(const std::vector<int>& vGroups, std::size_t iGroupNum, int iFolds, std::uint32_t iSeed);

// The figures of predictions against observed times.
CRetentionFigures MeasureRetention(const std::vector<double>& vObserved, const std::vector<double>& vPredicted);

// The least-squares line of the times on the hydrophobicity sums: intercept, slope.
std::pair<double, double> FitBaseline(const std::vector<std::string>& vSequences, const std::vector<double>& vMinutes);

class CRetentionValidation {
public:
    std::vector<double> m_vModel;
    std::vector<double> m_vBaseline;
    CRetentionFigures m_model;
    CRetentionFigures m_baseline;
};

// Out-of-fold predictions of the model and of the baseline for every peptide (rows of iColumnNum
// features, one per sequence), with their figures.
CRetentionValidation CrossValidateRetention(const std::vector<float>& vRows, int iColumnNum,
                                            const std::vector<std::string>& vSequences, const std::vector<double>& vMinutes,
                                            const std::vector<int>& vFolds, int iFolds,
                                            const CRetentionBoostSettings& settings);
