/*
 * Holds finished result files back under their temporary names until a whole folder's set can be
 * renamed in one recorded step. An open COutputSet puts its state in a process-wide list;
 * JoinOutputSet, LeaveOutOfOutputSet and WaitingPath look the state up there by the identity of
 * the file's folder and read or edit its lists of files to move and names to remove. Commit takes
 * the state off the list, writes the record, then carries out the moves and removals, and
 * FinishInterruptedCommit replays a record that was left behind. Where both locks are held
 * together, g_setsMutex is taken before the state's m_mutex.
 */
#include "common/OutputSet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <vector>

#include "common/Error.h"
#include "common/OutputFile.h"
#include "common/TemporaryFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordHeader = "orvan output set 1";

// Device and inode number together identify a folder, so two spellings of one path, or a symbolic
// link to it, compare equal where their strings would not.
struct CFolderId {
    dev_t m_iDevice = 0;
    ino_t m_iInode = 0;
    bool operator==(const CFolderId& other) const = default;
};

bool FolderIdOf(const std::string& strFolder, CFolderId& id)
{
    struct stat info {};
    if (::stat(strFolder.empty() ? "." : strFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    id = {info.st_dev, info.st_ino};
    return true;
}

// Gives "out" for "out/a.txt" and "." for a bare "a.txt", so the result can be handed to stat in
// both cases.
std::string FolderOf(const std::string& strPath)
{
    const std::string strParent = fs::path(strPath).parent_path().string();
    return strParent.empty() ? "." : strParent;
}

std::string NameOf(const std::string& strPath)
{
    return fs::path(strPath).filename().string();
}

// A name the record can hold on one line of its own.
bool RecordableName(const std::string& strName)
{
    return !strName.empty() && strName.find_first_of("\t\n/") == std::string::npos;
}

// write may take only part of the text, so the loop goes on from the first byte not yet written,
// and tries again when a signal interrupts the call. A false result can leave a partial file,
// which Commit unlinks.
bool WriteAll(int iFd, const std::string& strText)
{
    const char* p = strText.data();
    size_t iLeft = strText.size();
    while (iLeft > 0) {
        const ssize_t iWritten = ::write(iFd, p, iLeft);
        if (iWritten < 0 && errno == EINTR) {
            continue;
        }
        if (iWritten <= 0) {
            return false;
        }
        p += iWritten;
        iLeft -= static_cast<size_t>(iWritten);
    }
    return true;
}

} // namespace

// Shared between the set's owner and the writers that find it through g_vOpenSets, so m_mutex
// guards the lists. A name is in at most one of m_lWaiting and m_vLeftOut: JoinOutputSet and
// LeaveOutOfOutputSet each take it out of the other list.
struct COutputSet::CState {
    struct CWaiting {
        // The separate allocation keeps the characters at one address even when the CWaiting
        // itself is moved; a short string stored in place would move with it.
        std::unique_ptr<std::string> m_pTemporary; // its address is in the table of temporary files
        std::string m_strFinal;
    };
    std::string m_strFolder;
    CFolderId m_id;
    std::mutex m_mutex;
    std::list<CWaiting> m_lWaiting;
    std::vector<std::string> m_vLeftOut; // names
    bool m_bOpen = true;

    // Drops one file's waiting temporary (removed from the disk when bRemove).
    static void Drop(CWaiting& waiting, bool bRemove)
    {
        // Unlinked before it is forgotten: in the other order, a stop between the two calls would
        // find the file no longer in the table and leave it on the disk.
        if (bRemove) {
            ::unlink(waiting.m_pTemporary->c_str());
        }
        ForgetTemporaryFile(waiting.m_pTemporary->c_str());
    }
    void DropAll(bool bRemove)
    {
        for (CWaiting& waiting : m_lWaiting) {
            Drop(waiting, bRemove);
        }
        m_lWaiting.clear();
        m_vLeftOut.clear();
    }
};

namespace {

std::mutex g_setsMutex;
std::vector<COutputSet::CState*> g_vOpenSets;
// Lets the writers' functions return at once, without the mutex or a stat, while no set is open.
// It changes under g_setsMutex together with the list.
std::atomic<int> g_iOpenSetNum{0};

void Register(COutputSet::CState* pState)
{
    const std::lock_guard<std::mutex> lock(g_setsMutex);
    g_vOpenSets.push_back(pState);
    ++g_iOpenSetNum;
}

// A state that is no longer listed is left alone and the count drops only with an actual erase, so
// Commit followed by the destructor's Abandon counts the set down once.
void Unregister(COutputSet::CState* pState)
{
    const std::lock_guard<std::mutex> lock(g_setsMutex);
    for (auto it = g_vOpenSets.begin(); it != g_vOpenSets.end(); ++it) {
        if (*it == pState) {
            g_vOpenSets.erase(it);
            --g_iOpenSetNum;
            return;
        }
    }
}

// The open set of the folder that holds strFinalPath, if any. The caller holds g_setsMutex.
COutputSet::CState* FindSetLocked(const std::string& strFinalPath)
{
    CFolderId id;
    if (!FolderIdOf(FolderOf(strFinalPath), id)) {
        return nullptr;
    }
    for (COutputSet::CState* pState : g_vOpenSets) {
        if (pState->m_bOpen && pState->m_id == id) {
            return pState;
        }
    }
    return nullptr;
}

} // namespace

COutputSet::COutputSet(const std::string& strFolder) : m_pState(std::make_unique<CState>())
{
    m_pState->m_strFolder = strFolder.empty() ? "." : strFolder;
    // A folder that does not exist (yet) gets no set: its writers fail on their own.
    if (FolderIdOf(m_pState->m_strFolder, m_pState->m_id)) {
        Register(m_pState.get());
    } else {
        // This state is not listed, so JoinOutputSet does not find it, and Commit returns true
        // without writing a record.
        m_pState->m_bOpen = false;
    }
}

COutputSet::~COutputSet()
{
    Abandon();
}

void COutputSet::Abandon()
{
    // Unlisting comes first: writers hold g_setsMutex for the whole of their edit, so once this
    // returns none of them can still add to the state. After a Commit the lists are already empty
    // and the destructor's call has nothing to remove.
    Unregister(m_pState.get());
    const std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    m_pState->m_bOpen = false;
    m_pState->DropAll(true);
}

size_t COutputSet::FileNum() const
{
    const std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    return m_pState->m_lWaiting.size();
}

bool COutputSet::Commit(std::string& strReason)
{
    Unregister(m_pState.get());
    CState& state = *m_pState;
    const std::lock_guard<std::mutex> lock(state.m_mutex);
    if (!state.m_bOpen) {
        return true;
    }
    state.m_bOpen = false;
    // From the record on, a stop signal must not remove the waiting files: the moves are finished
    // first, and the signal ends the process right after.
    const CStopSignalsHeld held;
    const std::string strRecord = (fs::path(state.m_strFolder) / kCommitRecordFileName).string();
    const std::string strRecordPart = strRecord + kTemporarySuffix;
    std::string strText = std::string(kRecordHeader) + "\n";
    for (const CState::CWaiting& waiting : state.m_lWaiting) {
        // Bare names are enough, since the record lies in the same folder and the replay joins
        // them to the path it is given. A temporary "out/t1" for "out/a.txt" becomes the fields
        // move, t1 and a.txt, split by tabs.
        strText += "move\t" + NameOf(*waiting.m_pTemporary) + "\t" + NameOf(waiting.m_strFinal) + "\n";
    }
    for (const std::string& strName : state.m_vLeftOut) {
        strText += "remove\t" + strName + "\n";
    }
    const int iFd = ::open(strRecordPart.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool bRecorded = iFd >= 0 && WriteAll(iFd, strText);
    // close can be the first call to report a failed write, on a network file system for instance,
    // so its result counts too.
    if (iFd >= 0 && ::close(iFd) != 0) {
        bRecorded = false;
    }
    if (bRecorded && std::rename(strRecordPart.c_str(), strRecord.c_str()) != 0) {
        bRecorded = false;
    }
    if (!bRecorded) {
        ::unlink(strRecordPart.c_str());
        state.DropAll(true);
        strReason = "Cannot write " + strRecord + " (the disk may be full); the files of this set are removed and " +
                    state.m_strFolder + " keeps its earlier files";
        return false;
    }
    // The new set exists now: every move below is finished by the next writer if this one dies.
    bool bMoved = true;
    for (CState::CWaiting& waiting : state.m_lWaiting) {
        // A failed move does not stop the loop: the remaining files are still moved, and strReason
        // ends up naming the last failure.
        if (std::rename(waiting.m_pTemporary->c_str(), waiting.m_strFinal.c_str()) != 0) {
            bMoved = false;
            strReason = "Cannot move " + *waiting.m_pTemporary + " to " + waiting.m_strFinal;
        }
    }
    for (const std::string& strName : state.m_vLeftOut) {
        const std::string strPath = (fs::path(state.m_strFolder) / strName).string();
        // A name with no earlier file in the folder is already in the wanted state, so ENOENT is
        // not a failure.
        if (::unlink(strPath.c_str()) != 0 && errno != ENOENT) {
            bMoved = false;
            strReason = "Cannot remove " + strPath;
        }
    }
    // The files are forgotten but not unlinked: a temporary that could not be moved must survive,
    // because the record then stays too and FinishInterruptedCommit can try the move again.
    state.DropAll(false);
    if (bMoved) {
        ::unlink(strRecord.c_str());
    }
    return bMoved;
}

void COutputSet::Commit()
{
    std::string strReason;
    if (!Commit(strReason)) {
        throw CError::ToolInput(strReason);
    }
}

bool JoinOutputSet(const std::string& strTemporaryPath, const std::string& strFinalPath)
{
    if (g_iOpenSetNum.load() == 0) {
        return false;
    }
    const std::lock_guard<std::mutex> setsLock(g_setsMutex);
    COutputSet::CState* pState = FindSetLocked(strFinalPath);
    // The record keeps names without a folder, so both files must share one folder and have names
    // that fit on a line. The folders are compared as text here: "result/t" with "./result/f" is
    // refused, and the caller then renames the file itself.
    if (pState == nullptr || FolderOf(strTemporaryPath) != FolderOf(strFinalPath) ||
        !RecordableName(NameOf(strTemporaryPath)) || !RecordableName(NameOf(strFinalPath))) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(pState->m_mutex);
    const std::string strName = NameOf(strFinalPath);
    // Left out earlier but written after all: if the name stayed in this list, Commit would move
    // the new file in and then unlink it.
    std::erase(pState->m_vLeftOut, strName);
    // When both writes used the same temporary path, the disk already holds the new content under
    // it, so the old entry is dropped without an unlink that would delete the new file.
    for (auto it = pState->m_lWaiting.begin(); it != pState->m_lWaiting.end(); ++it) {
        if (NameOf(it->m_strFinal) == strName) {
            // Written a second time: the later file counts.
            COutputSet::CState::Drop(*it, *it->m_pTemporary != strTemporaryPath);
            pState->m_lWaiting.erase(it);
            break;
        }
    }
    pState->m_lWaiting.push_back({std::make_unique<std::string>(strTemporaryPath), strFinalPath});
    RememberTemporaryFile(pState->m_lWaiting.back().m_pTemporary->c_str());
    return true;
}

bool LeaveOutOfOutputSet(const std::string& strFinalPath)
{
    if (g_iOpenSetNum.load() == 0) {
        return false;
    }
    const std::lock_guard<std::mutex> setsLock(g_setsMutex);
    COutputSet::CState* pState = FindSetLocked(strFinalPath);
    const std::string strName = NameOf(strFinalPath);
    if (pState == nullptr || !RecordableName(strName)) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(pState->m_mutex);
    // A version already waiting is discarded together with its temporary, so the record does not
    // hold both a move and a remove for one name.
    for (auto it = pState->m_lWaiting.begin(); it != pState->m_lWaiting.end(); ++it) {
        if (NameOf(it->m_strFinal) == strName) {
            COutputSet::CState::Drop(*it, true);
            pState->m_lWaiting.erase(it);
            break;
        }
    }
    if (std::find(pState->m_vLeftOut.begin(), pState->m_vLeftOut.end(), strName) == pState->m_vLeftOut.end()) {
        pState->m_vLeftOut.push_back(strName);
    }
    return true;
}

// Matches by file name alone, which is enough because a set covers a single folder. The answer is
// a snapshot: the locks are released on return, and a later Commit renames the file away from the
// returned path.
std::string WaitingPath(const std::string& strFinalPath)
{
    if (g_iOpenSetNum.load() == 0) {
        return strFinalPath;
    }
    const std::lock_guard<std::mutex> setsLock(g_setsMutex);
    COutputSet::CState* pState = FindSetLocked(strFinalPath);
    if (pState == nullptr) {
        return strFinalPath;
    }
    const std::lock_guard<std::mutex> lock(pState->m_mutex);
    const std::string strName = NameOf(strFinalPath);
    for (const COutputSet::CState::CWaiting& waiting : pState->m_lWaiting) {
        if (NameOf(waiting.m_strFinal) == strName) {
            return *waiting.m_pTemporary;
        }
    }
    return strFinalPath;
}

void AbandonOutputSets()
{
    std::vector<COutputSet::CState*> vSets;
    {
        const std::lock_guard<std::mutex> lock(g_setsMutex);
        // Once the list is emptied, writers no longer find these sets and go back to renaming
        // their own files. The states are closed below, so a later Commit on one of them returns
        // true and touches nothing.
        vSets.swap(g_vOpenSets);
        g_iOpenSetNum = 0;
    }
    for (COutputSet::CState* pState : vSets) {
        const std::lock_guard<std::mutex> lock(pState->m_mutex);
        pState->m_bOpen = false;
        pState->DropAll(true);
    }
}

// Works through the record line by line and can start from a half-finished commit. If the record
// moves a and b and only a had been moved, the temporary of a is gone and its line is skipped, b
// is renamed, and the result is 1.
int FinishInterruptedCommit(const std::string& strFolder)
{
    const fs::path folder(strFolder.empty() ? "." : strFolder);
    const std::string strRecord = (folder / kCommitRecordFileName).string();
    // A record that never got its name was never a commit: the earlier set stands.
    ::unlink((strRecord + kTemporarySuffix).c_str());
    std::ifstream ifs(strRecord, std::ios::binary);
    if (!ifs.is_open()) {
        return 0;
    }
    std::string strLine;
    if (!std::getline(ifs, strLine) || strLine != kRecordHeader) {
        return 0; // not a record of this program: left alone
    }
    const CStopSignalsHeld held;
    int iDone = 0;
    while (std::getline(ifs, strLine)) {
        // For a line with the fields move, t1 and a.txt, iTab is 4 and strRest holds "t1", a tab
        // and "a.txt"; iSecond is then 2 and splits the two names. Lines without the expected tabs
        // are passed over.
        const size_t iTab = strLine.find('\t');
        if (iTab == std::string::npos) {
            continue;
        }
        const std::string strVerb = strLine.substr(0, iTab);
        const std::string strRest = strLine.substr(iTab + 1);
        if (strVerb == "move") {
            const size_t iSecond = strRest.find('\t');
            if (iSecond == std::string::npos) {
                continue;
            }
            const std::string strTemporary = strRest.substr(0, iSecond);
            const std::string strFinal = strRest.substr(iSecond + 1);
            if (!RecordableName(strTemporary) || !RecordableName(strFinal)) {
                continue;
            }
            // A file moved before the interruption is under its final name already.
            struct stat info {};
            const std::string strFrom = (folder / strTemporary).string();
            if (::lstat(strFrom.c_str(), &info) == 0 &&
                std::rename(strFrom.c_str(), (folder / strFinal).string().c_str()) == 0) {
                ++iDone;
            }
        } else if (strVerb == "remove" && RecordableName(strRest)) {
            if (::unlink((folder / strRest).string().c_str()) == 0) {
                ++iDone;
            }
        }
    }
    ifs.close();
    ::unlink(strRecord.c_str());
    return iDone;
}
