#pragma once
// Keeps the proteins that rank in the upper half both by spectral count and by sequence coverage.
#include <string>
#include <vector>

#include "input/Records.h"
#include "settings/BasicParameters.h"

void DeleteLowAbundanceProteins(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                                const std::vector<CPeptide>& vPeptides);
void SaveProteinGroups(const std::string& strPath, const std::vector<CProtein>& vProteins);
// Sorts keys[iLeft..iRight] in descending order and moves the positions along. Its tie order
// (equal keys go right of the pivot) decides which proteins fall into each half.
void QuickSort(std::vector<double>& vKeys, std::vector<int>& vPositions, int iLeft, int iRight);
