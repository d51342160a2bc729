// The experimental design table.
#include "input/ExperimentalDesign.h"
#include "tests/fuzz/FuzzSupport.h"

// Reads the input as a design table into a fresh CExperimentalDesign each time, so nothing in it
// carries over between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    RunGuarded([&] {
        CNullReporter silent;
        std::istringstream iss(FuzzText(pData, iSize));
        CExperimentalDesign design;
        ReadExperimentalDesignStream(design, iss, "experimentalDesignTemplate.txt", silent);
    });
    return 0;
}
