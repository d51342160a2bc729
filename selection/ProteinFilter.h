#pragma once
// Keeps the proteins that rank in the upper half both by spectral count and by sequence coverage.
#include <string>
#include <vector>

#include "common/RunReporter.h"

class CPeptide;
class CProtein;

// Ranks the proteins and keeps the upper halves in vProteins; returns every protein of the list as
// it was ranked, in list order, with its coverage (names and counts only, no sequence): the table of
// AllIdentProteins.txt. The coverages are computed on up to iThreadNum threads; the result and the
// lines given to the reporter are the same for any count.
std::vector<CProtein> DeleteLowAbundanceProteins(std::vector<CProtein>& vProteins, const std::vector<CPeptide>& vPeptides,
                                                 int iThreadNum, CRunReporter& reporter);
// The computing alone. RankProteins gives each protein its sequence coverage by its peptides and
// ranks the positions of the list by spectral count and by coverage, both descending; a peptide whose
// protein is not in the list is reported and left out.
void RankProteins(std::vector<CProtein>& vProteins, const std::vector<CPeptide>& vPeptides, std::vector<int>& vCountRanking,
                  std::vector<int>& vCoverageRanking, int iThreadNum, CRunReporter& reporter);
// The proteins in the first half of both rankings, in coverage order, moved out of vProteins (the
// others stay behind).
std::vector<CProtein> KeepUpperHalves(std::vector<CProtein>& vProteins, const std::vector<int>& vCountRanking,
                                      const std::vector<int>& vCoverageRanking);
// Sorts keys[iLeft..iRight] in descending order and moves the positions along. Its tie order
// (equal keys go right of the pivot) decides which proteins fall into each half.
void QuickSort(std::vector<double>& vKeys, std::vector<int>& vPositions, int iLeft, int iRight);
