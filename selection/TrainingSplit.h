#pragma once
// Drops the peptides of removed proteins and splits the remaining proteins into the half that trains
// the cleavage model and the half that is digested for the detectability model.
#include <string>
#include <vector>

#include "input/Records.h"
#include "settings/BasicParameters.h"

void FilterIdentifiedPeptides(const CBasicParameters& basicParameters, const std::vector<CProtein>& vProteins,
                              std::vector<CPeptide>& vPeptides);
void SaveStringList(const std::string& strPath, const std::vector<std::string>& vStrings);
void SelectTrainProteins(std::vector<CProtein>& vProteins);
