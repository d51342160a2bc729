#pragma once
// RunSummary.json: the last file a run writes into its result directory. A user, a script or a
// workflow engine reads "status" to tell a finished run ("completed") from one that stopped after
// the cleavage training set or failed; a run that was killed leaves no summary at all.
#include <chrono>
#include <string>

inline constexpr const char* kRunSummaryFileName = "RunSummary.json";

// The JSON text: status, the exit status as the shell sees it (0..255) and the end time in UTC.
std::string BuildRunSummary(const std::string& strStatus, int iExitStatus,
                            std::chrono::system_clock::time_point timeEnd);

// Writes the summary under a temporary name and renames it into place; false when that failed.
bool WriteRunSummary(const std::string& strResultPath, const std::string& strStatus, int iExitStatus);
