#pragma once
// A result file written through one large buffer and checked when it is closed: a write that failed
// (disk full, I/O error) ends the run with "Error:\tCannot write <path>" and status -1, never success.
#include <cstdio>
#include <string>
#include <string_view>

class COutputFile {
public:
    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    ~COutputFile();

    // Creates or truncates the file. Returns false when it cannot be created (the caller reports it).
    bool Open(const std::string& strPath);
    bool IsOpen() const { return m_pFile != nullptr; }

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

    // Writes what is pending, closes the file and checks every step; a failure is fatal.
    void Close();
    const std::string& Path() const { return m_strPath; }

private:
    static constexpr size_t kFlushSize = 1 << 20;
    void Flush();

    std::FILE* m_pFile = nullptr;
    std::string m_strPath;
    std::string m_strBuffer;
    bool m_bFailed = false;
};

// The fatal report of a result file that could not be written completely.
[[noreturn]] void FatalCannotWrite(const std::string& strPath);
