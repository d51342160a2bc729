#include "app/Driver.h"

#include <cstring>

#include "common/Report.h"

int RunProgram(int argc, char** argv)
{
    if (argc < 2) {
        WriteConsole("Usage: ConstructOrvanSeparateTrainSet PARAMETER_FILE\n");
        return 1;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        WriteConsole(std::string("ConstructOrvanSeparateTrainSet ") + ORVAN_VERSION + "\n");
        return 0;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        WriteConsole("Usage: ConstructOrvanSeparateTrainSet PARAMETER_FILE\n"
                     "\n"
                     "Builds the training set of a trypsin cleavage model and, when a trained model\n"
                     "CleavageModel.mat is in the result directory, the training and test sets of a\n"
                     "peptide detectability model, from one protein identification run.\n");
        return 0;
    }
    return RunPipeline(argv[1]);
}

int RunPipeline(const std::string& strParameterFilePath)
{
    (void)strParameterFilePath;
    return 0;
}
