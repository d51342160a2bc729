#pragma once
#include <iosfwd>
// The frame of every tool's main, so that a tool ends as safely as the run: SIGINT and SIGTERM remove
// the files it was writing and end it with status 130 or 143; memory that runs out, or a size beyond
// what memory can hold (std::length_error), ends it with "Error:\tOut of memory." and status 255 (as
// the run ends); a CError of the tool's own input (CError::ToolInput), or any CError in a tool that
// keeps no run log, ends it with the error's console text and status; any other exception that
// reaches the frame ends it with "Error:\t<what>" and status 1.
// A tool that ends with status 0 but could not write all of its standard output ends with status 1.
// Every message goes to standard error; the files being written are removed on every such end.

// Runs fnMain(argc, argv) inside the frame; its status is the tool's.
int RunToolMain(const char* pToolName, int argc, char** argv, int (*fnMain)(int, char**));

// The same frame for a tool that reuses the run's stages: their console text goes to standard error
// and their run log nowhere, so that standard output carries only what the tool itself prints there,
// through ToolStandardOutput() (its --help, for one).
int RunQuietToolMain(const char* pToolName, int argc, char** argv, int (*fnMain)(int, char**));
std::ostream& ToolStandardOutput();
