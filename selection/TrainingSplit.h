#pragma once
// Drops the peptides of removed proteins and splits the remaining proteins into the half that trains
// the cleavage model and the half that is digested for the detectability model.
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "input/Records.h"
#include "settings/BasicParameters.h"

void FilterIdentifiedPeptides(const CBasicParameters& basicParameters, const std::vector<CProtein>& vProteins,
                              std::vector<CPeptide>& vPeptides, CRunReporter& reporter);
void SaveStringList(const std::string& strPath, const std::vector<std::string>& vStrings);
// Marks half of the proteins (rounded down) for training, the same ones for the same list; the count
// goes to the reporter's console alone.
void SelectTrainProteins(std::vector<CProtein>& vProteins, CRunReporter& reporter);
