#pragma once
// What keeps a result directory honest when a run does not end normally: leftovers of an earlier
// run that died are removed before anything is written, and SIGINT / SIGTERM end the run cleanly.
#include <string>

// Removes NAME.part of every file this program writes, and the previous run's summary (which would
// otherwise speak for this run if it dies). Files under their final names are left alone.
void RemoveLeftoverFiles(const std::string& strResultPath);

// SIGINT and SIGTERM: a message on standard error, the files being written removed (the log is
// flushed line by line and stays), exit status 128 + signal number (130, 143).
void InstallStopSignalHandlers();

// Holds SIGINT and SIGTERM back for the rest of the process: once the run's summary is being
// written, the run has completed and a late signal must not turn it into an interrupted one.
void HoldStopSignals();
