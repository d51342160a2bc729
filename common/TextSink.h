#pragma once
// Where a stage that streams a large table hands its text, block after block, in the table's order:
// a result file that its writer in results/ opened (the file's name, what happens when it cannot be
// created, the lines that say so), or a string in a test. The stage computes and formats the rows;
// it never opens a file.
#include <string>
#include <string_view>

class CTextSink {
public:
    virtual ~CTextSink() = default;
    virtual void Write(std::string_view strText) = 0;
    // The text so far is kept even if the process ends now (a log of draws that may go on long).
    virtual void Flush() {}
};

// The text in memory.
class CStringSink : public CTextSink {
public:
    std::string m_strText;
    void Write(std::string_view strText) override { m_strText.append(strText); }
};
