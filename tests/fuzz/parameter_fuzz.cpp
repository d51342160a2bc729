// The parameter file reader and the typed conversions of its values.
#include "settings/ParameterFile.h"
#include "tests/fuzz/FuzzSupport.h"

// Feeds arbitrary bytes as text to ReadParameterStream and puts each value of the returned map
// through both conversions; their results are dropped, so only how the calls end counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    RunGuarded([&] {
        CNullReporter silent;
        std::istringstream iss(FuzzText(pData, iSize));
        const CParameterMap mapParameters = ReadParameterStream(iss, silent);
        for (const auto& [strKey, strValue] : mapParameters) {
            bool bValue = false;
            StringToBool(strValue, bValue);
            StringToInt(strValue);
            (void)strKey;
        }
    });
    return 0;
}
