#pragma once
// The result files of the detectability training lists: the high and the low peptides, the training
// peptides with their labels (also with their flanking residues), and the names of the values of a
// detectability row. The detectability stages compute the lists; app/ hands them to these writers.
#include <string>
#include <vector>

#include "common/RunReporter.h"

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
