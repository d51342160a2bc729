#pragma once
// The files the cleavage model trainer writes: the model, the cross-validation scores and, for
// peptide tables, the sites it found. Each is written under a temporary name beside its target and
// renamed into place, and only ever over a regular file: a device, a FIFO, a directory or a symbolic
// link at the target path is refused, so that "--output /dev/full" cannot replace a device node.
#include <string>

#include "results/CleavageModelFile.h"
#include "cleavage/predictor/CleavageTrainSet.h"
#include "cleavage/predictor/CleavageTrainer.h"
#include "results/ResultFiles.h"

// Empty when strPath is free or a regular file, else why the trainer will not write there.
std::string NonRegularTargetReason(const std::string& strPath);

// Writes the model file. The descriptive text of the MAT-file header is fixed (matio puts the time
// of writing there), so the same training gives the same bytes. A file that cannot be written throws a
// CError whose what() is the reason.
void SaveCleavageModelFile(const std::string& strPath, const CCleavageModel& model);

// Writes a text file; throws as SaveCleavageModelFile does.
void SaveTextFile(const std::string& strPath, const std::string& strText);

// The cross-validation file: the header "Label\tScore\tFold", then one row per site in set order: its
// label, the out-of-fold probability that it is cut (%.6g) and the fold (1 to K) it was held out in.
std::string CrossValidationText(const CCleavageTrainSet& trainSet, const CCrossValidation& validation);
