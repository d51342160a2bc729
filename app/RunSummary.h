#pragma once
// RunSummary.json: the last file a run writes into its result directory. A user, a script or a
// workflow engine reads "status" to tell a finished run ("completed") from one that stopped after
// the cleavage training set or failed; a run that was killed leaves no summary at all. Beside the
// status it says what the run used and made: settings, input files with their SHA-256, counts,
// the cleavage model, every output file with its size and lines, time and memory, and last the
// counts of the stages for the programs that read the run's results.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/InstalledData.h"
#include "results/CleavageModelFile.h"
#include "results/ResultFiles.h"
#include "results/StageCounts.h"

class CRunContext;
class CRunFacts;


// The JSON text: status, the exit status as the shell sees it (0..255), the start and end time in
// UTC and what the run's context and its facts tell of the run.
std::string BuildRunSummary(const CRunContext& context, const std::string& strStatus, int iExitStatus,
                            std::chrono::system_clock::time_point timeEnd);

// Writes the summary under a temporary name and renames it into place; false when that failed.
bool WriteRunSummary(const CRunContext& context, const std::string& strResultPath, const std::string& strStatus,
                     int iExitStatus);

// The run's end on standard error: status and what it means, wall and CPU time, peak memory, the
// result directory, and the next command when the run stopped for want of a cleavage model.
std::string EndOfRunText(const CRunFacts& facts, int iExitStatus, bool bWantsModel, const std::string& strResultPath,
                         const std::string& strParameterFilePath);

// The model holds the shipped default's weights and bias (read from the first of those paths that
// reads as a model).
bool IsDefaultCleavageModel(const CCleavageModel& model);

// A model trained on a training set of another size than the one this run wrote (another run's
// model reused): a warning line for standard error, or "" when the sizes agree, the model does not
// record them, or it is the shipped default, trained on other runs on purpose.
std::string ModelSizeWarning(const std::string& strModelPath, const std::string& strTrainSetPath);
