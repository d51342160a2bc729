#pragma once
// The detectability model the project ships (data/DetectabilityModel-default.json, trained on the
// pooled runs its provenance file lists): what PredictDetectability and DesignAssayPanel score with
// when the user gives no model of their own runs.
#include <string>
#include <vector>

#include "common/InstalledData.h"

// The places the shipped model may be, most specific first: the installed data folder beside the
// program, the configured install prefix, and the source checkout the program was built from.
std::vector<std::string> DefaultDetectabilityModelPaths(const std::string& strProgramPath);

// The first of those places that holds the file; empty when none does.
std::string FindDefaultDetectabilityModel(const std::string& strProgramPath);

// What a tool scores with when the user names no detectability model: the shipped one, and with it
// the shipped cleavage model it was trained with, unless the user named a cleavage model or the
// run's own (strCleavageModelPath) lies here. Sets the paths and returns the notes the tool writes
// on standard error, one line each; throws CDetectabilityError when the shipped model is not installed.
std::vector<std::string> UseDefaultModels(const std::string& strProgramPath, bool bCleavageModelGiven,
                                          std::string& strModelPath, std::string& strCleavageModelPath);
