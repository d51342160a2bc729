// The reader of the cleavage training file that TrainCleavageModel trains on.
#include "cleavage/predictor/CleavageTrainSet.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    RunGuarded([&] {
        std::istringstream iss(FuzzText(pData, iSize));
        ReadCleavageTrainSet(iss, "CCleavagePredictorTrainXY.txt");
    });
    return 0;
}
