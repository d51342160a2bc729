#pragma once
// The phases of one run, called by the driver in this order. Each phase owns its console lines and
// its timing message; the driver owns the run context and hands it over by reference.
#include <string>

#include "app/RunContext.h"

// Start-up: the parameter file read once, the run log, the basic settings, the trained cleavage model
// copied into the working directory.
void InitializeRun(CRunContext& context, const std::string& strParameterFilePath);

// Identification input and protein selection, then the identified proteins and peptides.
void RunInputPhase(CRunContext& context);
// When most identified protein groups found no FASTA entry, the sentence that names that as the
// cause of an empty result (for a warning on standard error); else "".
std::string MissingSequenceCause(const CRunContext& context);

// The cleavage training set; with a trained model also the digestion, the cleavage test set and
// the predicted cleavage probabilities, then the phase's timing message; returns true.
// Without "CleavageModel.mat" in the working directory the phase stops after the training set: it
// has written "Have constructed the training set for cleavage model.\n" to the console and the log
// and returns false. The driver then writes the run summary, closes the log and ends the run with
// status -1; nothing of the detectability phase runs. Every other stop (bad parameters, unwritable files) ends the run
// inside the phase.
bool RunCleavagePhase(CRunContext& context);

// The detectability training lists, training data and test set.
void RunDetectabilityPhase(CRunContext& context);

// "label N ending" on the console, "label N.000000 ending" in the log, N the whole seconds since
// iStartMilliseconds.
long long NowMilliseconds();
void ReportPhaseTime(const std::string& strLabel, long long iStartMilliseconds, const std::string& strEnding);
