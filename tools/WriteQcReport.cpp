// WriteQcReport: writes the MultiQC custom-content files of a result directory (the run funnel,
// the protein filter, the cleavage and detectability model views, the general statistics) from the
// files in it, so that `multiqc RESULT_DIR` builds the report. The program writes the run's files
// itself at the end of each run; this tool brings every view up to date, for example after a model
// was trained or a run summary was added.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

#include "common/FolderLock.h"
#include "common/OutputSet.h"
#include "common/ToolMain.h"
#include "tools/OptionChecks.h"
#include "results/MultiQcFiles.h"
#include "report/QcReport.h"

namespace {

bool IsEmptyFolder(const std::string& strPath)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(strPath, ec)) {
        if (!IsFolderBookkeepingFile(entry.path().filename().string())) {
            return false;
        }
    }
    return true;
}

// What one call of the tool asks for, parsed once from its command line.
class CQcReportSettings {
public:
    std::string m_strResultPath;
    std::string m_strPart = "all";
};

void AddQcReportOptions(CLI::App& app, CQcReportSettings& settings)
{
    app.add_option("RESULT_DIR", settings.m_strResultPath, "result directory of a run (its OrvanResultPath)")->required();
    app.add_option("--part", settings.m_strPart, "which views to write")
        ->check(CLI::IsMember({"all", "run", "cleavage", "detectability"}))
        ->capture_default_str();
}

// The checks the parser cannot make; empty when the settings can be used, else the refusal.
std::string QcReportSettingsRefusal(const CQcReportSettings& settings)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(settings.m_strResultPath, ec)) {
        return settings.m_strResultPath + " is not a directory.";
    }
    return "";
}

int ToolMain(int argc, char** argv)
{
    CLI::App app{"Writes the MultiQC custom-content files (*_mqc.json) of a result directory; then\n"
                 "`multiqc RESULT_DIR` builds the QC report of the run and its models."};
    CQcReportSettings settings;
    AddQcReportOptions(app, settings);
    // --help on standard output, option errors on standard error.
    if (int iStatus = 0; !optionchecks::ParseToolOptions(app, argc, argv, std::cout, iStatus)) {
        return iStatus;
    }
    if (const std::string strRefusal = QcReportSettingsRefusal(settings); !strRefusal.empty()) {
        std::cerr << "Error:\t" << strRefusal << "\n";
        return 1;
    }
    const std::string& strResultPath = settings.m_strResultPath;
    // The folder is this tool's alone from here on.
    LockToolOutputFolder(strResultPath);
    CConsoleLogReporter reporter(CConsoleLogReporter::ELog::None);
    // The views are this tool's product, and one set: either all of them are brought up to date,
    // or the folder keeps its earlier views.
    COutputSet outputs(strResultPath);
    const std::vector<std::string> vWritten = WriteQcFilesOfPart(strResultPath, settings.m_strPart, reporter);
    const std::vector<std::string> vUnwritten = UnwrittenQcFiles();
    if (!vUnwritten.empty()) {
        outputs.Abandon();
        std::cerr << "Error:\t" << vUnwritten.size() << " of " << vWritten.size() << " files of the QC report in "
                  << strResultPath << " could not be written; the earlier files of the report are kept.\n";
        return 1;
    }
    if (vWritten.empty()) {
        // A folder without any file is not a result directory at all (a wrong path, a run that never
        // started): an error. One whose files give no view only lacks what the report shows.
        if (IsEmptyFolder(strResultPath)) {
            std::cerr << "Error:\t" << strResultPath
                      << " is empty: give the result directory of a run or of a trained model.\n";
            return 1;
        }
        std::cerr << "Warning:\tNothing to report in " << strResultPath << ": no RunSummary.json and no model files.\n";
        return 0;
    }
    outputs.Commit();
    for (const std::string& strPath : vWritten) {
        std::cout << "Wrote " << strPath << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return RunToolMain("WriteQcReport", argc, argv, ToolMain);
}
