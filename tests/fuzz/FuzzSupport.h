#pragma once
// What every fuzz target shares: console and log go to memory, and a fatal condition's CProcessEnd
// is caught, so the fuzzer carries on with the next input.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "common/Error.h"
#include "common/Report.h"

class CFuzzQuiet {
public:
    CFuzzQuiet()
    {
        m_pOldCout = std::cout.rdbuf(m_ossConsole.rdbuf());
        AttachLogStream(&m_ossLog);
    }
    ~CFuzzQuiet()
    {
        std::cout.rdbuf(m_pOldCout);
        AttachLogStream(nullptr);
    }

private:
    std::ostringstream m_ossConsole;
    std::ostringstream m_ossLog;
    std::streambuf* m_pOldCout;
};

// Runs one reader on the input; a fatal end of the run is an expected outcome, not a finding.
template <typename TFunction> void RunGuarded(TFunction function)
{
    CFuzzQuiet quiet;
    try {
        function();
    } catch (const CProcessEnd&) {
    } catch (const CError&) {
    }
}

inline std::string FuzzText(const uint8_t* pData, size_t iSize)
{
    return std::string(reinterpret_cast<const char*>(pData), iSize);
}
