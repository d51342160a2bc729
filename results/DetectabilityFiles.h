#pragma once
// The result files of the detectability phase: the log of the draws, the high and the low peptides,
// the training peptides with their labels (also with their flanking residues), the training data and
// the test set, and the names of the values of a detectability row. The detectability stages compute
// the lists and stream the large tables into the files these writers open; app/ calls them.
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "results/TableFile.h"

class CPeptide;
class CProtein;

// HighDetectedPeptides0.txt or LowDetectedPeptides0.txt: sequence and cleavage probability per line.
// A file that cannot be created ends the run (status -1).
void SavePeptideList(const std::string& strPath, const std::vector<CPeptide>& vPeptides);
// PeptidesInTrainSet.txt: sequence and label (1 high, 0 low) per line, the high peptides first,
// after "Save the training peptides into PATH". A file that cannot be created is reported and skipped.
void SaveTrainPeptides(const std::string& strPath, const std::vector<CPeptide>& vHighPeptides,
                       const std::vector<CPeptide>& vLowPeptides, CRunReporter& reporter);
// PeptidesInTrainSet_PeptideSieve.txt: residue before, sequence and residue after, then the label,
// per line; otherwise as SaveTrainPeptides.
void SaveTrainPeptidesForPeptideSieve(const std::string& strPath, const std::vector<CPeptide>& vHighPeptides,
                                      const std::vector<CPeptide>& vLowPeptides, CRunReporter& reporter);
// DetectabilityFeatureNames.txt: the names of the values of a detectability row, one a line, for
// users who label the columns. A file that cannot be created is reported on standard error and
// the run goes on.
void SaveValueNames(const std::string& strPath, CRunReporter& reporter);

// Randoms.txt, the log of the draws of the low peptides: a courtesy file; when it cannot be created
// the draw goes on without it and without a word.
bool OpenDrawLog(CTableFile& file, const std::string& strPath);

// DetectabilityTrainData.txt, into which ConstructTrainData streams the rows. Whether it could be
// created is told after the rows: CloseDetectabilityTrainData says "Cannot open PATH", or closes it
// with "Save the training set of detectability model into PATH".
bool OpenDetectabilityTrainData(CTableFile& file, const std::string& strPath);
void CloseDetectabilityTrainData(CTableFile& file, const std::string& strPath, CRunReporter& reporter);

// DetectTestForAllPeptides.txt, into which ConstructTestSet streams the rows: opened with "Save the
// detectability test set of digested peptides into PATH"; false after "Cannot open PATH" (the rows
// are then not computed).
bool OpenDetectabilityTestSet(CTableFile& file, const std::string& strPath, CRunReporter& reporter);
