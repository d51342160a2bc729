#pragma once
// A result table that a stage streams into: opened by the table's writer in results/, written by the
// stage through CTextSink, closed by the writer. A write that fails ends the run, as for every result
// file (see common/OutputFile.h).
#include <string>
#include <string_view>

#include "common/OutputFile.h"
#include "common/TextSink.h"

class CTableFile : public CTextSink {
public:
    bool Open(const std::string& strPath) { return m_file.Open(strPath); }
    bool IsOpen() const { return m_file.IsOpen(); }
    void Write(std::string_view strText) override { m_file.Write(strText); }
    void Flush() override { m_file.FlushNow(); }
    void Close() { m_file.Close(); }
    // The sink when the file is open, else null (the stage then computes without writing).
    CTextSink* Sink() { return IsOpen() ? this : nullptr; }

private:
    COutputFile m_file;
};
