#pragma once
// Start-up of a run: the result directory, the run log, the basic settings and the trained
// cleavage model copied into the working directory.
#include <string>

#include "settings/BasicParameters.h"
#include "settings/ParameterFile.h"

// With the parameter file read: opens the run log in the result directory, sets the basic settings
// and copies the trained cleavage model; ends the run when one of them fails.
void InitializeRun(const CParameterFile& parameterFile, CBasicParameters& basicParameters);
bool ReadResultPath(CBasicParameters& basicParameters, const CParameterFile& parameterFile);
void SetBasicParameters(CBasicParameters& basicParameters, const CParameterFile& parameterFile);
void PrepareCleavageModelFile(const CBasicParameters& basicParameters);
bool CopyBinaryFile(const std::string& strSourcePath, const std::string& strDestinationPath);
