#pragma once
// Start-up of a run: the run log in the result directory, the basic settings and the trained
// cleavage model copied into the working directory.
#include <string>

#include "settings/BasicParameters.h"
#include "settings/ParameterFile.h"

// With the parameter file read: opens the run log in the result directory, sets the basic settings
// and copies the trained cleavage model; ends the run when the log or the copy fails, and passes on
// the CError of a basic setting that is wrong.
void StartRun(const CParameterFile& parameterFile, CBasicParameters& basicParameters);
void PrepareCleavageModelFile(const CBasicParameters& basicParameters);
bool CopyBinaryFile(const std::string& strSourcePath, const std::string& strDestinationPath);
