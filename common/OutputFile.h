#pragma once
// A result file written through one large buffer and checked when it is closed: a write that failed
// (disk full, I/O error) ends the run with "Error:\tCannot write <path>" and status -1, never success.
//
// The file is written as PATH.part and renamed to PATH only once it is complete and closed without
// error, so a run that dies part-way (killed, disk full, out of memory) never leaves a truncated file
// under the final name. The buffer goes straight to write(2): there is no second buffer in between.
#include <string>
#include <string_view>

#include "common/Error.h"

class COutputFile {
public:
    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    ~COutputFile();

    // Creates or truncates PATH.part. Returns false when the file cannot be created (the caller
    // reports it), which includes a PATH that is a directory.
    bool Open(const std::string& strPath);
    // The same for a file a user named: a device, a FIFO, a directory or a symbolic link under the
    // path is refused (the finished file renamed into place would replace it), and every refusal or
    // failure comes with its reason.
    bool Open(const std::string& strPath, std::string& strReason);
    bool IsOpen() const { return m_iFd >= 0; }

    void Write(std::string_view strText)
    {
        m_strBuffer.append(strText);
        if (m_strBuffer.size() >= kFlushSize) {
            Flush();
        }
    }
    void Write(char c)
    {
        m_strBuffer.push_back(c);
        if (m_strBuffer.size() >= kFlushSize) {
            Flush();
        }
    }
    void WriteInt(long long i);
    void WriteDouble(double d);

    // The pending text; callers that format a whole line in place append to it and call Flushed().
    std::string& Buffer() { return m_strBuffer; }
    void Flushed()
    {
        if (m_strBuffer.size() >= kFlushSize) {
            Flush();
        }
    }

    // Hands what is pending to the system now, for files whose lines must be readable while the run
    // goes on. A failure is remembered and reported by Close().
    void FlushNow() { Flush(); }

    // Writes what is pending, closes the file, checks every step and renames it to its final name;
    // a failure removes the temporary file and throws CannotWriteError.
    void Close();
    // The same without the throw: false when anything failed (the temporary file is removed).
    bool CloseChecked();
    const std::string& Path() const { return m_strPath; }
    // Bytes and lines handed to the system so far.
    unsigned long long ByteNum() const { return m_iByteNum; }
    unsigned long long LineNum() const { return m_iLineNum; }

private:
    static constexpr size_t kFlushSize = 1 << 20;
    void Flush();
    void Discard();

    int m_iFd = -1;
    std::string m_strPath;
    std::string m_strTemporaryPath;
    std::string m_strBuffer;
    unsigned long long m_iByteNum = 0;
    unsigned long long m_iLineNum = 0;
    bool m_bFailed = false;
};

// The size and line count of a file that this process wrote and closed without error: a summary of
// the run takes them from here instead of reading its outputs again. False for a path no COutputFile
// completed (the path as it was given to Open).
struct CWrittenFile {
    unsigned long long m_iByteNum = 0;
    unsigned long long m_iLineNum = 0;
};
bool FindWrittenFile(const std::string& strPath, CWrittenFile& written);

// Empty when strPath is free or a regular file, else what it is ("a character device", "a FIFO",
// "a directory", "a symbolic link", ...): a result renamed into place would replace it.
std::string SpecialFileKind(const std::string& strPath);
// "<path> is <kind>; ..." for a path a result may not be written to, else empty.
std::string SpecialFileReason(const std::string& strPath);

// A whole result file through COutputFile: refused over a special file, written under the temporary
// name, checked at every write and at the close, then renamed. False with the reason.
bool SaveResultFile(const std::string& strPath, std::string_view strText, std::string& strReason);

// Standard output as a result (a table a user redirects to a file or a pipe): what the C++ stream
// holds is flushed first, then the text goes out through write(2) with every byte checked, so that
// a full disk or a closed pipe is an error instead of a silent loss.
bool WriteStandardOutput(std::string_view strText);

// The error of a result file that could not be written completely: the run stops with status -1.
CError CannotWriteError(const std::string& strPath);
