#include "common/OutputFile.h"

#include "common/Number.h"
#include "common/Report.h"

COutputFile::~COutputFile()
{
    // A file still open here belongs to a run that is ending anyway; close it without checks.
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
    }
}

bool COutputFile::Open(const std::string& strPath)
{
    m_strPath = strPath;
    m_strBuffer.clear();
    m_bFailed = false;
    m_pFile = std::fopen(strPath.c_str(), "wb");
    if (m_pFile == nullptr) {
        return false;
    }
    m_strBuffer.reserve(kFlushSize + 4096);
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
    if (m_pFile != nullptr && !m_strBuffer.empty()) {
        if (std::fwrite(m_strBuffer.data(), 1, m_strBuffer.size(), m_pFile) != m_strBuffer.size()) {
            m_bFailed = true;
        }
    }
    m_strBuffer.clear();
}

void COutputFile::Close()
{
    if (m_pFile == nullptr) {
        return;
    }
    Flush();
    if (std::fflush(m_pFile) != 0 || std::ferror(m_pFile) != 0) {
        m_bFailed = true;
    }
    if (std::fclose(m_pFile) != 0) {
        m_bFailed = true;
    }
    m_pFile = nullptr;
    if (m_bFailed) {
        FatalCannotWrite(m_strPath);
    }
}

void FatalCannotWrite(const std::string& strPath)
{
    Fatal("Error:\tCannot write " + strPath + "\n", EExitStatus::Stopped);
}
