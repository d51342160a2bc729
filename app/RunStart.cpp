#include "app/RunStart.h"

#include <filesystem>
#include <fstream>

#include "results/CleavageModelFile.h"
#include "common/Error.h"
#include "common/Path.h"
#include "common/Report.h"
#include "results/OutputCatalogue.h"

namespace {

bool CanOpenForReading(const std::string& strPath)
{
    std::ifstream ifs(strPath, std::ios::binary);
    return ifs.is_open();
}

} // namespace

void StartRun(const CRunSettings& settings, CBasicParameters& basicParameters, CRunReporter& reporter)
{
    if (!ReadResultPath(basicParameters, settings, reporter)) {
        // No log exists yet: the console alone can tell it.
        throw CError::ConsoleOnly("Cannot read the result directory path from the parameter file.\n",
                                  EExitStatus::NoResultPathOrDesign);
    }
    // A log that failed to open ends the run at the first log message, with status -4.
    OpenLogFile(OutputPath(basicParameters.m_strResultPath, EOutputFile::Log));
    reporter.Report("Start of ConstructOrvanSeparateTrainSet:\n");
    SetBasicParameters(basicParameters, settings, reporter);
    PrepareCleavageModelFile(basicParameters, reporter);
}

void PrepareCleavageModelFile(const CBasicParameters& basicParameters, CRunReporter& reporter)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path workingDirectory = fs::current_path(ec);
    const std::string strName = std::string("\\") + kCleavageModelFileName;
    const std::string strWorkingCopy = JoinPath(workingDirectory.string(), strName);
    const std::string strSource = JoinPath(basicParameters.m_strResultPath, strName);

    // When the run works in its own result directory, the model is already where it is needed:
    // deleting or copying it onto itself would destroy it.
    const bool bSameDirectory = !ec && fs::equivalent(workingDirectory, fs::path(basicParameters.m_strResultPath), ec);
    if (!bSameDirectory && CanOpenForReading(strWorkingCopy)) {
        fs::remove(strWorkingCopy, ec); // a stale copy that cannot be deleted is left alone
    }
    if (!CanOpenForReading(strSource)) {
        reporter.Report("There is not cleavagemodel.mat in " + basicParameters.m_strResultPath + "\n");
        return;
    }
    if (bSameDirectory) {
        return;
    }
    if (!CopyBinaryFile(strSource, strWorkingCopy, reporter)) {
        throw CError("Error:\tCannot copy the CleavageModel.mat to the current working directory.\n", EExitStatus::Stopped);
    }
}

bool CopyBinaryFile(const std::string& strSourcePath, const std::string& strDestinationPath, CRunReporter& reporter)
{
    std::ifstream ifs(strSourcePath, std::ios::binary);
    if (!ifs.is_open()) {
        reporter.Report("Error:\tFail to open " + strSourcePath + "\n");
        return false;
    }
    std::ofstream ofs(strDestinationPath, std::ios::binary | std::ios::trunc);
    if (!ofs.is_open()) {
        reporter.Report("Error:\tFail to create" + strDestinationPath + "\n");
        return false;
    }
    // An empty source is a valid (if useless) copy; operator<< would flag it as a failure.
    if (ifs.peek() != std::ifstream::traits_type::eof()) {
        ofs << ifs.rdbuf();
    }
    ofs.close();
    // A copy that failed part-way (disk full) must not pass for the model.
    return !ofs.fail() && !ifs.bad();
}
