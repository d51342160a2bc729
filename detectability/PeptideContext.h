#pragma once
// A peptide's context in its protein: the extended sequence that the window and profile features read.
#include <string>

#include "common/BlockPipeline.h"
#include "common/RunReporter.h"

class CPeptide;
class CProtein;

// The peptide with up to 15 residues of the protein on each side, or "NULL" when the protein does not
// hold it (two console lines to the reporter; rows computed on a worker give it their block's
// recording). Text from a "{" on is an annotation, not residues.
std::string GetPeptideContext(const CProtein& protein, const std::string& strPeptide, CRunReporter& reporter);
// The context of the iLength residues at iStart of strSequence.
std::string PeptideContextAt(const std::string& strSequence, size_t iStart, size_t iLength);
