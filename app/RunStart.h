#pragma once
// Start-up of a run: the run log in the result directory, the basic settings and the trained
// cleavage model copied into the working directory.
#include <string>

#include "common/RunReporter.h"
#include "settings/BasicParameters.h"
#include "settings/RunSettings.h"

// With the run's settings parsed: opens the run log in the result directory, sets the basic settings
// and copies the trained cleavage model. A result path that the file does not give, a model that
// cannot be copied and a basic setting that is wrong throw a CError; a log that failed to open ends
// the run at the first log line.
void StartRun(const CRunSettings& settings, CBasicParameters& basicParameters, CRunReporter& reporter);
void PrepareCleavageModelFile(const CBasicParameters& basicParameters, CRunReporter& reporter);
bool CopyBinaryFile(const std::string& strSourcePath, const std::string& strDestinationPath, CRunReporter& reporter);
