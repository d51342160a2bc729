#pragma once
// Start-up of a run: the result directory, the run log, the basic settings and the trained
// cleavage model copied into the working directory.
#include <string>

#include "settings/BasicParameters.h"

void InitializeRun(CBasicParameters& basicParameters, const std::string& strParameterFilePath);
bool ReadResultPath(CBasicParameters& basicParameters, const std::string& strParameterFilePath);
void SetBasicParameters(CBasicParameters& basicParameters, const std::string& strParameterFilePath);
void PrepareCleavageModelFile(const CBasicParameters& basicParameters);
bool CopyBinaryFile(const std::string& strSourcePath, const std::string& strDestinationPath);
