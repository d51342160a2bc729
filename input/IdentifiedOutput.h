#pragma once
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "input/Records.h"

// The proteins outside the cleavage-training half as FASTA (60 residues a line). Returns false when
// the file cannot be created; the run goes on without it.
bool WriteIdentifiedProteins(const std::string& strPath, const std::vector<CProtein>& vProteins, CRunReporter& reporter);
// The identified peptides with their first accession.
void WriteIdentifiedPeptides(const std::string& strPath, const std::vector<CPeptide>& vPeptides, CRunReporter& reporter);
