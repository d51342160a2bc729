#include "common/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "common/Error.h"
#include "common/OutputSet.h"

namespace {

struct CHeldLock {
    dev_t m_iDevice;
    ino_t m_iInode;
    int m_iFd;
};

std::mutex g_lockMutex;
std::vector<CHeldLock> g_vHeldLocks; // never closed: each lock lasts as long as the process

// The process that holds the flock of the folder's inode, from the kernel's table of locks, as
// "process 1234 (ConstructOrvanSeparateTrainSet)"; "" when the table does not list it.
std::string HolderText(const struct stat& folderInfo)
{
    std::ifstream ifs("/proc/locks");
    std::string strLine;
    char acDevice[32];
    std::snprintf(acDevice, sizeof acDevice, "%02x:%02x:", major(folderInfo.st_dev), minor(folderInfo.st_dev));
    const std::string strWanted = acDevice + std::to_string(folderInfo.st_ino);
    while (std::getline(ifs, strLine)) {
        // "1: FLOCK  ADVISORY  WRITE 12345 08:01:1234567 0 EOF"
        std::istringstream iss(strLine);
        std::string strNumber, strKind, strMode, strAccess, strPid, strInode;
        if (!(iss >> strNumber >> strKind) || strKind == "->" || strKind != "FLOCK" ||
            !(iss >> strMode >> strAccess >> strPid >> strInode) || strInode != strWanted) {
            continue;
        }
        std::string strProgram;
        std::ifstream ifsCommand("/proc/" + strPid + "/cmdline", std::ios::binary);
        std::getline(ifsCommand, strProgram, '\0');
        strProgram = std::filesystem::path(strProgram).filename().string();
        return "process " + strPid + (strProgram.empty() ? "" : " (" + strProgram + ")");
    }
    return "";
}

// The folders this process created to lock them, each with the parents it created, deepest first.
std::vector<std::vector<std::string>> g_vCreatedFolders;

// At the end of the process, a created folder that is still empty goes again (with the parents
// created for it): a tool that failed before it wrote anything leaves no trace. rmdir(2) removes
// only an empty folder, so nothing written is ever lost.
void RemoveEmptyCreatedFolders()
{
    for (const std::vector<std::string>& vLevels : g_vCreatedFolders) {
        for (const std::string& strLevel : vLevels) {
            if (::rmdir(strLevel.c_str()) != 0) {
                break;
            }
        }
    }
}

void CreateFolder(const std::string& strDirectory)
{
    std::vector<std::string> vLevels;
    std::error_code ec;
    for (std::filesystem::path path = std::filesystem::path(strDirectory).lexically_normal();
         !path.empty() && !std::filesystem::exists(path, ec); path = path.parent_path()) {
        vLevels.push_back(path.string());
        if (path == path.parent_path()) {
            break;
        }
    }
    std::filesystem::create_directories(strDirectory, ec);
    if (ec || vLevels.empty()) {
        return;
    }
    if (g_vCreatedFolders.empty()) {
        std::atexit(RemoveEmptyCreatedFolders);
    }
    g_vCreatedFolders.push_back(std::move(vLevels));
}

} // namespace

std::string LockOutputFolder(const std::string& strFolder, bool bCreateFolder)
{
    const std::string strDirectory = strFolder.empty() ? "." : strFolder;
    const std::lock_guard<std::mutex> guard(g_lockMutex);
    std::error_code ec;
    if (bCreateFolder && !std::filesystem::exists(strDirectory, ec)) {
        CreateFolder(strDirectory);
    }
    struct stat folderInfo {};
    if (::stat(strDirectory.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
        return "";
    }
    for (const CHeldLock& held : g_vHeldLocks) {
        if (held.m_iDevice == folderInfo.st_dev && held.m_iInode == folderInfo.st_ino) {
            return "";
        }
    }
    // The lock is on the folder itself: nothing is added to it, and the kernel's table of locks
    // names the holder.
    const int iFd = ::open(strDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFd < 0) {
        return ""; // a folder that cannot be opened: the writes themselves will say so
    }
    // The holder is looked up in the kernel's table right after the refusal; a holder that is not
    // found there has just ended, and the lock is tried again.
    for (int iTry = 0; ::flock(iFd, LOCK_EX | LOCK_NB) != 0; ++iTry) {
        if (errno == EINTR) {
            continue;
        }
        const int iError = errno;
        if (iError != EWOULDBLOCK) {
            ::close(iFd);
            return ""; // a file system without locks: no one-writer guarantee there
        }
        const std::string strHolder = HolderText(folderInfo);
        if (!strHolder.empty() || iTry >= 100) {
            ::close(iFd);
            return "Error:\tThe result folder " + strDirectory + " is in use: " +
                   (strHolder.empty() ? std::string("another process") : strHolder) +
                   " is writing into it. Wait until that run has ended, or give another folder.\n";
        }
        ::usleep(1000);
    }
    g_vHeldLocks.push_back({folderInfo.st_dev, folderInfo.st_ino, iFd});
    FinishInterruptedCommit(strDirectory);
    return "";
}

void LockToolOutputFolder(const std::string& strFolder, bool bCreateFolder)
{
    const std::string strRefusal = LockOutputFolder(strFolder, bCreateFolder);
    if (!strRefusal.empty()) {
        // "Error:\t" + reason + "\n" is how a tool reports its input errors.
        throw CError::ToolInput(strRefusal.substr(7, strRefusal.size() - 8));
    }
}

bool IsFolderBookkeepingFile(const std::string& strName)
{
    return strName == kCommitRecordFileName || strName == std::string(kCommitRecordFileName) + ".part";
}
