#pragma once
// Files that belong together (the two tables of an identification folder, the files of an assay
// panel, a model with its figures and views) appear in their folder together or not at all.
//
// While a COutputSet is open for a folder, every result file completed in that folder waits under
// its temporary name instead of being renamed at once. Commit() then records the moves in the
// folder (".orvan-commit", itself written under a temporary name and renamed: that rename is the
// moment the new set exists) and makes them; the record goes once every file has its final name. A
// process killed before the record exists leaves the earlier files as they were (and its temporary
// files, which the next writer overwrites); one killed after it leaves the record, and the next
// program that takes the folder's lock (common/FolderLock.h) finishes the moves before it does
// anything else. A set that is never committed (an error, a signal) removes its waiting files, so
// the folder keeps the earlier set whole.
//
// A writer that finishes its file by other means (a library that writes under a name given to it)
// joins the set with one call: JoinOutputSet(temporary, final) in place of its rename.
#include <memory>
#include <string>

// The record of a commit in progress, in the folder of the set.
inline constexpr const char* kCommitRecordFileName = ".orvan-commit";

class COutputSet {
public:
    // Opens the set of strFolder (the folder as the writers name it; compared by identity, so
    // "result" and "./result" are one folder). One set per folder at a time.
    explicit COutputSet(const std::string& strFolder);
    ~COutputSet();
    COutputSet(const COutputSet&) = delete;
    COutputSet& operator=(const COutputSet&) = delete;

    // Moves every waiting file to its final name and removes the files left out, as one step.
    // False with the reason when the record cannot be written (a full disk): the waiting files are
    // removed then and the folder keeps its earlier set. Stop signals wait until it is done.
    bool Commit(std::string& strReason);
    // The same for a tool: the reason is thrown as the tool's error (status 1).
    void Commit();
    // Drops the waiting files without moving anything; the set is closed.
    void Abandon();
    // Files completed so far.
    size_t FileNum() const;

    struct CState;

private:
    std::unique_ptr<CState> m_pState;
};

// For a writer that completed strTemporaryPath itself: when a set is open for the folder of
// strFinalPath, the file waits for its commit (and is removed when the set is dropped) and true is
// returned; false when no set is open, and the caller renames the file itself.
bool JoinOutputSet(const std::string& strTemporaryPath, const std::string& strFinalPath);
// For a file of the set that this writer does not produce this time (a view that could not be
// written, scores of a training without cross-validation): when a set is open for its folder, the
// earlier file of that name is removed at the commit, so that it does not stay beside a newer set;
// true then. False when no set is open (the caller decides).
bool LeaveOutOfOutputSet(const std::string& strFinalPath);
// Where a reader finds the file strFinalPath now: its temporary name while it waits in an open set
// (the views of a model read the model written a moment before), else strFinalPath itself.
std::string WaitingPath(const std::string& strFinalPath);
// Drops every open set (a run that ends by an error writes its last files one by one).
void AbandonOutputSets();

// Finishes the moves of a commit that was interrupted in strFolder, and removes a record that was
// never completed. Called by LockOutputFolder once the lock is taken; returns the number of files
// moved or removed.
int FinishInterruptedCommit(const std::string& strFolder);
