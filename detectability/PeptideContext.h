#pragma once
// A peptide's context in its protein: the extended sequence that the window and profile features read.
#include <string>

#include "input/Records.h"

// The peptide with up to 15 residues of the protein on each side, or "NULL" when the protein does not
// hold it (reported on the console). Text from a "{" on is an annotation, not residues.
std::string GetPeptideContext(const CProtein& protein, const std::string& strPeptide);
