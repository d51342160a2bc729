#pragma once
// The exit statuses of the program, as the shell sees them: 0, 1, 2, 255 and 252.
//
// The statuses and the console and log texts that go with them are a contract that users' scripts and
// the tests rely on, byte for byte, including the odd-looking ones ("Unknow chracter", "Can not open",
// a status of 2 for an experimental design table that cannot be opened, -1 for a design table without
// an Experiment column). Keep them as they are; a new condition gets a new text, never a reworded old one.
enum class EExitStatus : int {
    // A full run completed; also --help and --version.
    Completed = 0,
    // A required parameter missing or malformed; a table, the FASTA database or aaindex.ini unreadable
    // or malformed; started without an argument.
    InputError = 1,
    // No OrvanResultPath in the parameter file; the experimental design table cannot be opened.
    NoResultPathOrDesign = 2,
    // The run stops: no trained cleavage model yet (the cleavage training set is the result), an
    // output file that cannot be created or written, a failing cleavage model, out of memory.
    Stopped = -1,
    // The run log cannot be opened, so nothing can be reported in it.
    NoLog = -4,
};

// The value returned from main.
constexpr int ExitCode(EExitStatus eStatus)
{
    return static_cast<int>(eStatus);
}
