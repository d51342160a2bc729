#pragma once
// The peptide table of the identification run: the group-unique peptides that make up the run's
// identified-peptide list, and every identified sequence, which marks digested peptides as seen.
#include <istream>
#include <string>
#include <vector>

#include "input/ExperimentalDesign.h"
#include "input/Records.h"
#include "settings/BasicParameters.h"

// The table in the identification directory: "Peptides.txt", or "peptides.txt" (the name the search
// engine writes) when no file of the first name exists.
std::string PeptideTablePath(const std::string& strIdentResultDirectoryPath);

void LoadIdentifiedPeptides(const CBasicParameters& basicParameters, std::vector<CPeptide>& vPeptides);
void LoadGroupUniquePeptides(const CExperimentalDesign& design, const CBasicParameters& basicParameters,
                             const std::string& strPath, std::vector<CPeptide>& vPeptides);
void LoadAllPeptides(const CBasicParameters& basicParameters, const std::string& strPath,
                     std::vector<CPeptide>& vPeptides);
void MarkIdentifiedDigestedPeptides(const CBasicParameters& basicParameters, std::vector<CPeptide>& vDigestedPeptides);

// The readers on an open stream (strPath names it in messages); used by the loaders above and by tests.
void ReadGroupUniquePeptides(const CExperimentalDesign& design, const CBasicParameters& basicParameters,
                             std::istream& is, const std::string& strPath, std::vector<CPeptide>& vPeptides);
void ReadAllPeptides(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                     std::vector<CPeptide>& vPeptides);
