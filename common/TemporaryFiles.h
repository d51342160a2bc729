#pragma once
// The result files being written right now, each under its temporary name. A run that ends early
// (a fatal condition, SIGINT, SIGTERM) removes them so that nothing half-written stays behind; only
// a file that was completed and closed without error is renamed to its final name.
//
// The list is kept in a fixed table of plain pointers so that a signal handler may walk it: the
// removal uses nothing but unlink(), which is safe to call there.

// The suffix of a file under construction: NAME.part becomes NAME once it is complete.
inline constexpr const char* kTemporarySuffix = ".part";

// pPath must stay valid until ForgetTemporaryFile(pPath). Returns false when the table is full
// (the file is then simply not removed on an early end).
bool RememberTemporaryFile(const char* pPath);
void ForgetTemporaryFile(const char* pPath);
// Unlinks every remembered file. Safe inside a signal handler; the table itself is left as it is.
void RemoveTemporaryFiles();
