#pragma once
// Readers of the result files the report draws on. Each works on a stream, reads only the columns
// it needs, and gives up by throwing a CError whose what() is the reason ("the file is empty",
// "line 3: expected ..."): a report view that cannot be built is left out, the run's own results
// stay as they are.
#include <istream>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/RankingMeasures.h"

// Data rows of a table with a header line; blank lines do not count.
long long CountTableRows(std::istream& is);
// Entries (header lines) of a FASTA file.
long long CountFastaEntries(std::istream& is);

// One protein of AllIdentProteins.txt or RemainIdentProteins.txt.
struct CProteinRow {
    std::string m_strName;
    double m_dSpectralCount = 0.0;
    double m_dCoverage = 0.0;
};
std::vector<CProteinRow> ReadProteinTable(std::istream& is);

// The cleavage trainer's out-of-fold scores: header "Label<TAB>Score<TAB>Fold", label 1 for a cut site.
std::vector<CScoredLabel> ReadCrossValidation(std::istream& is);

// One row of DetectabilityScores.txt.
struct CDetectabilityScore {
    std::string m_strProtein;
    std::string m_strPeptide;
    bool m_bIdentified = false;
    bool m_bInTrainingSet = false;
    double m_dScore = 0.0;
};
std::vector<CDetectabilityScore> ReadDetectabilityScores(std::istream& is);

// The cleavage probability (the last value before the label) of every row of the detectability
// test set, DetectTestForAllPeptides.txt; the 587 features before it are not parsed.
std::vector<double> ReadTestSetCleavageProbabilities(std::istream& is);

// A whole text as a number; false for anything else (empty text, trailing characters).
bool ParseNumber(const std::string& strText, double& d);
