#pragma once
// A peptide's context in its protein: the extended sequence that the window and profile features read.
#include <string>
#include "common/RunReporter.h"

#include "common/BlockPipeline.h"
#include "input/Records.h"

// The peptide with up to 15 residues of the protein on each side, or "NULL" when the protein does not
// hold it (reported on the console). Text from a "{" on is an annotation, not residues.
std::string GetPeptideContext(const CProtein& protein, const std::string& strPeptide);
// The same, with the console lines of a missing peptide kept in messages (for rows computed apart
// from the thread that reports).
std::string GetPeptideContext(const CProtein& protein, const std::string& strPeptide, CRunReporter& messages);
// The context of the iLength residues at iStart of strSequence.
std::string PeptideContextAt(const std::string& strSequence, size_t iStart, size_t iLength);
