#pragma once
// One writer per result folder. Every program that writes into a folder (the run, each tool) takes
// an exclusive lock on it before it touches anything there, including the clean-up of what an
// earlier run left behind; a second program started on the same folder ends at once instead of
// deleting or overwriting the first one's files. The lock is a flock(2) on the folder itself (no
// lock file is added to it): it goes with the process however it ends, so a killed run leaves no
// stale lock, and the kernel's table of locks (/proc/locks) names the process that holds it.
#include <string>

// Takes the lock of strFolder for the rest of the process, creating the folder first when
// bCreateFolder is set (a folder created so and still empty when the process ends is removed
// again), and then finishes an output set whose commit was interrupted there (see
// common/OutputSet.h). Returns "" when the folder is this process's now, or when no lock can be
// had because the folder does not exist or cannot be written to (the writes then fail with their
// own messages). Returns the refusal, one line naming the folder and the process that holds it,
// when another process holds the lock. Taking a folder this process holds already is a no-op.
std::string LockOutputFolder(const std::string& strFolder, bool bCreateFolder = false);

// The same for a tool: a refusal is thrown as the tool's error (status 1).
void LockToolOutputFolder(const std::string& strFolder, bool bCreateFolder = false);

// True when the name is one of the files an output set keeps in a folder for itself while it commits
// (its record and the record's temporary file): readers that list a folder pass over them.
bool IsFolderBookkeepingFile(const std::string& strName);
