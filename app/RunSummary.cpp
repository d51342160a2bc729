#include "app/RunSummary.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "common/OutputFile.h"
#include "common/Path.h"

namespace {

std::string UtcTimeText(std::chrono::system_clock::time_point time)
{
    const std::time_t iTime = std::chrono::system_clock::to_time_t(time);
    std::tm tmUtc {};
    gmtime_r(&iTime, &tmUtc);
    char acText[32];
    const size_t iLength = std::strftime(acText, sizeof acText, "%Y-%m-%dT%H:%M:%SZ", &tmUtc);
    return std::string(acText, iLength);
}

} // namespace

std::string BuildRunSummary(const std::string& strStatus, int iExitStatus,
                            std::chrono::system_clock::time_point timeEnd)
{
    nlohmann::ordered_json summary;
    summary["status"] = strStatus;
    summary["exitStatus"] = iExitStatus & 0xFF;
    summary["endTime"] = UtcTimeText(timeEnd);
    return summary.dump(2) + "\n";
}

bool WriteRunSummary(const std::string& strResultPath, const std::string& strStatus, int iExitStatus)
{
    COutputFile file;
    if (!file.Open(JoinPath(strResultPath, std::string("\\") + kRunSummaryFileName))) {
        return false;
    }
    file.Write(BuildRunSummary(strStatus, iExitStatus, std::chrono::system_clock::now()));
    return file.CloseChecked();
}
