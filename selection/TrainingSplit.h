#pragma once
// Drops the peptides of removed proteins and splits the remaining proteins into the half that trains
// the cleavage model and the half that is digested for the detectability model.
#include <string>
#include <vector>

#include "common/RunReporter.h"

class CPeptide;
class CProtein;

// Keeps the peptides whose protein is in vProteins, in order, each with the index of its protein;
// returns the protein names of the dropped peptides, one per peptide in list order (the lines of
// FilteredProteins.txt).
std::vector<std::string> FilterIdentifiedPeptides(const std::vector<CProtein>& vProteins, std::vector<CPeptide>& vPeptides);
// Marks half of the proteins (rounded down) for training, the same ones for the same list; the count
// goes to the reporter's console alone.
void SelectTrainProteins(std::vector<CProtein>& vProteins, CRunReporter& reporter);
