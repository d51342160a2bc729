#pragma once
// Graded relevance: what a ranking objective learns when told how well each identified peptide was
// seen, not only that it was. A peptide matched by many spectra in its run is one a user's assay
// finds more surely than one matched once; its spectral count in the run's peptide table gives its
// grade. Grades only change what the trees learn: every figure is still measured on identified or not.
#include <string>
#include <unordered_map>
#include <vector>

#include "common/RunReporter.h"
#include "detectability/model/CrossValidation.h"

// The highest grade. Count bands double in width (1, 2-3, 4-7, 8-15, 16 and more), so that a few
// peptides seen hundreds of times do not make grades of their own.
constexpr int kMaxRelevanceGrade = 5;

// 0 for a peptide not identified; for an identified one 1 + floor(log2(count)), at most
// kMaxRelevanceGrade. An identified peptide without a count of its own (a shared peptide, which the
// run's group-unique list leaves out, or a count of 0) gets grade 1: it was seen.
unsigned char RelevanceGrade(bool bIdentified, int iSpectralCount);

// Sequence -> spectral count of the run's group-unique identified peptides (the first row of a
// sequence gives its count), read from the peptide table its run summary records. Throws
// CDetectabilityError when the run's inputs are not found from here.
std::unordered_map<std::string, int> ReadRunSpectralCounts(const std::string& strResultDirectory, int iThreads,
                                                           CRunReporter& reporter);

// The grade of each row from its peptide, its label and its run's counts (vRunCounts[run]).
std::vector<unsigned char> RelevanceGrades(const std::vector<std::string>& vPeptides,
                                           const std::vector<unsigned char>& vLabels, const std::vector<int>& vRuns,
                                           const std::vector<std::unordered_map<std::string, int>>& vRunCounts);

// Gives the pooled runs' training and test rows their grades (CPooledRuns::m_vTrainGrades,
// m_vTestGrades), from each run's counts in the order of the runs.
void SetRelevanceGrades(CPooledRuns& pooled, const std::vector<std::unordered_map<std::string, int>>& vRunCounts);
