#include "common/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <unordered_map>

#include "common/Number.h"
#include "common/OutputSet.h"
#include "common/Report.h"
#include "common/TemporaryFiles.h"

namespace {

// Writes every byte, resuming after a signal or a short write; false on any error.
bool WriteAll(int iFd, const char* pData, size_t iSize)
{
    while (iSize > 0) {
        const ssize_t iWritten = ::write(iFd, pData, iSize);
        if (iWritten < 0) {
            // EINTR means that nothing was written yet, so the same bytes are tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write that makes no progress counts as a failure; retrying it could loop forever.
        if (iWritten == 0) {
            return false;
        }
        pData += iWritten;
        iSize -= static_cast<size_t>(iWritten);
    }
    return true;
}

std::string KindOf(mode_t iMode)
{
    if (S_ISDIR(iMode)) {
        return "a directory";
    }
    if (S_ISLNK(iMode)) {
        return "a symbolic link";
    }
    if (S_ISBLK(iMode)) {
        return "a block device";
    }
    if (S_ISCHR(iMode)) {
        return "a character device";
    }
    if (S_ISFIFO(iMode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(iMode)) {
        return "a socket";
    }
    return "not a regular file";
}

// stat follows symbolic links, so a link to a directory counts as a directory here, unlike in
// SpecialFileKind, which looks at the link itself.
bool IsDirectory(const std::string& strPath)
{
    struct stat info {};
    return ::stat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every file completed by this process, by path; the latest completion of a path counts.
class CWrittenFiles {
public:
    void Remember(const std::string& strPath, const CWrittenFile& written)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_mapFiles[strPath] = written;
    }
    bool Find(const std::string& strPath, CWrittenFile& written)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_mapFiles.find(strPath);
        if (it == m_mapFiles.end()) {
            return false;
        }
        written = it->second;
        return true;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, CWrittenFile> m_mapFiles;
};

// Built on first use and shared by the whole process; the mutex inside lets files be completed on
// several threads.
CWrittenFiles& WrittenFiles()
{
    static CWrittenFiles files;
    return files;
}

// Counts line ends, not lines begun: "a\nb" gives 1. That makes the counts of successive buffers
// add up even when a line is split between them.
unsigned long long CountLines(const char* pData, size_t iSize)
{
    unsigned long long iLines = 0;
    const char* const pEnd = pData + iSize;
    for (const char* p = pData;
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(pEnd - p)))) != nullptr; ++p) {
        ++iLines;
    }
    return iLines;
}

} // namespace

std::string SpecialFileKind(const std::string& strPath)
{
    struct stat info {};
    // A path that lstat cannot read, usually because nothing is there yet, counts as free; a real
    // obstacle shows up when the file is opened.
    if (::lstat(strPath.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        return "";
    }
    return KindOf(info.st_mode);
}

std::string SpecialFileReason(const std::string& strPath)
{
    const std::string strKind = SpecialFileKind(strPath);
    return strKind.empty() ? ""
                           : strPath + " is " + strKind + "; a result is written only to a new file or over a regular file";
}

bool SaveResultFile(const std::string& strPath, std::string_view strText, std::string& strReason)
{
    COutputFile file;
    if (!file.Open(strPath, strReason)) {
        return false;
    }
    file.Write(strText);
    // Errors of the Write above surface only here, because Write itself returns nothing.
    if (!file.CloseChecked()) {
        strReason = "Cannot write " + strPath + " (the disk may be full); the unfinished file is removed";
        return false;
    }
    return true;
}

bool WriteStandardOutput(std::string_view strText)
{
    // The stream is emptied before stdio, since std::cout may pass its text on to stdout's buffer.
    // Both must be empty before the direct write, or earlier text would come out after this one.
    std::cout.flush();
    if (std::fflush(stdout) != 0 || !std::cout) {
        return false;
    }
    return WriteAll(STDOUT_FILENO, strText.data(), strText.size());
}

bool FindWrittenFile(const std::string& strPath, CWrittenFile& written)
{
    return WrittenFiles().Find(strPath, written);
}

COutputFile::~COutputFile()
{
    // A file still open here belongs to a run that is ending anyway: it never gets its final name.
    Discard();
}

bool COutputFile::Open(const std::string& strPath)
{
    Discard();
    m_strPath = strPath;
    m_strTemporaryPath = strPath + kTemporarySuffix;
    m_strBuffer.clear();
    m_iByteNum = 0;
    m_iLineNum = 0;
    m_bFailed = false;
    // A directory under the final name could never be replaced by the finished file.
    if (IsDirectory(strPath)) {
        return false;
    }
    {
        // Created and remembered as one step: a stop signal in between would leave the file behind.
        const CStopSignalsHeld held;
        m_iFd = ::open(m_strTemporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_iFd < 0) {
            return false;
        }
        RememberTemporaryFile(m_strTemporaryPath.c_str());
    }
    m_strBuffer.reserve(kFlushSize + 4096);
    return true;
}

bool COutputFile::Open(const std::string& strPath, std::string& strReason)
{
    // Both names are checked, because opening the temporary one would write through a link or into
    // a device found there.
    for (const std::string& strTarget : {strPath, strPath + kTemporarySuffix}) {
        strReason = SpecialFileReason(strTarget);
        if (!strReason.empty()) {
            return false;
        }
    }
    // Cleared so that a failure that sets no errno does not report an older, unrelated one.
    errno = 0;
    if (!Open(strPath)) {
        strReason = "Cannot create " + strPath + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    return true;
}

void COutputFile::WriteInt(long long i)
{
    AppendInt(m_strBuffer, i);
    Flushed();
}

void COutputFile::WriteDouble(double d)
{
    AppendDouble(m_strBuffer, d);
    Flushed();
}

void COutputFile::Flush()
{
    // After the first failure nothing more is written: the file is lost anyway.
    if (m_iFd >= 0 && !m_bFailed && !m_strBuffer.empty()) {
        if (!WriteAll(m_iFd, m_strBuffer.data(), m_strBuffer.size())) {
            m_bFailed = true;
        }
        // Counted even when the write failed; the totals are recorded only for a file that closes
        // without error.
        m_iByteNum += m_strBuffer.size();
        m_iLineNum += CountLines(m_strBuffer.data(), m_strBuffer.size());
    }
    m_strBuffer.clear();
}

void COutputFile::Discard()
{
    if (m_iFd < 0) {
        return;
    }
    ::close(m_iFd);
    // Marks the object as closed, so that a second Discard, as from the destructor, does nothing.
    m_iFd = -1;
    ::unlink(m_strTemporaryPath.c_str());
    ForgetTemporaryFile(m_strTemporaryPath.c_str());
}

bool COutputFile::CloseChecked()
{
    if (m_iFd < 0) {
        return true;
    }
    Flush();
    // close() may report a write that failed late (a network file system, a full quota).
    if (::close(m_iFd) != 0) {
        m_bFailed = true;
    }
    m_iFd = -1;
    // In a folder whose output set is open, the file waits for the set's commit under its
    // temporary name; elsewhere it takes its final name now.
    if (!m_bFailed && !JoinOutputSet(m_strTemporaryPath, m_strPath) &&
        std::rename(m_strTemporaryPath.c_str(), m_strPath.c_str()) != 0) {
        m_bFailed = true;
    }
    if (m_bFailed) {
        ::unlink(m_strTemporaryPath.c_str());
    } else {
        WrittenFiles().Remember(m_strPath, {m_iByteNum, m_iLineNum});
    }
    ForgetTemporaryFile(m_strTemporaryPath.c_str());
    return !m_bFailed;
}

void COutputFile::Close()
{
    if (!CloseChecked()) {
        throw CannotWriteError(m_strPath);
    }
}

CError CannotWriteError(const std::string& strPath)
{
    return CError("Error:\tCannot write " + strPath + "\n", EExitStatus::Stopped);
}
