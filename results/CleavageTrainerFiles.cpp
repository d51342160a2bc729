#include "results/CleavageTrainerFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/Error.h"
#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/OutputSet.h"
#include "common/TemporaryFiles.h"

namespace fs = std::filesystem;

namespace {

// The first 116 bytes of a level-5 MAT-file are free text.
constexpr size_t kHeaderTextSize = 116;
constexpr const char* kHeaderText = "MATLAB 5.0 MAT-file, cleavage model written by TrainCleavageModel";

bool StampHeaderText(const std::string& strPath)
{
    std::string strText = kHeaderText;
    strText.resize(kHeaderTextSize, ' ');
    std::fstream fs(strPath, std::ios::in | std::ios::out | std::ios::binary);
    if (!fs.is_open()) {
        return false;
    }
    fs.seekp(0);
    fs.write(strText.data(), static_cast<std::streamsize>(strText.size()));
    fs.close();
    return !fs.fail();
}

// A file the trainer cannot write: what() is the reason.
[[noreturn]] void RefuseWrite(const std::string& strReason)
{
    throw CError::ToolInput(strReason);
}

// Refuses a target that is not a regular file before anything is written.
void CheckTarget(const std::string& strPath)
{
    const std::string strReason = NonRegularTargetReason(strPath);
    if (!strReason.empty()) {
        RefuseWrite(strReason);
    }
}

// Renames the finished temporary file over the target, checking the target once more.
void MoveIntoPlace(const std::string& strTemporary, const std::string& strPath)
{
    std::error_code ec;
    std::string strReason = NonRegularTargetReason(strPath);
    // Beside the other files of the training, it waits for their common commit.
    if (strReason.empty() && JoinOutputSet(strTemporary, strPath)) {
        return;
    }
    if (strReason.empty()) {
        fs::rename(strTemporary, strPath, ec);
        if (!ec) {
            return;
        }
        strReason = "cannot write " + strPath + ": " + ec.message();
    }
    fs::remove(strTemporary, ec);
    RefuseWrite(strReason);
}

// The written model read back: false when the file does not load as a model.
bool LoadsAsModel(const std::string& strPath)
{
    try {
        ReadCleavageModel(strPath);
        return true;
    } catch (const CError&) {
        return false;
    }
}

} // namespace

std::string NonRegularTargetReason(const std::string& strPath)
{
    const std::string strKind = SpecialFileKind(strPath);
    return strKind.empty() ? ""
                           : strPath + " is " + strKind + "; the trainer writes only to a new file or over a regular file";
}

void SaveCleavageModelFile(const std::string& strPath, const CCleavageModel& model)
{
    const std::string strTemporary = strPath + ".new";
    for (const std::string& strTarget : {strPath, strTemporary, strTemporary + ".part"}) {
        CheckTarget(strTarget);
    }
    // A stop signal while the model is written removes what was begun.
    const CRememberedTemporaryFile rememberTemporary(strTemporary);
    const CRememberedTemporaryFile rememberPart(strTemporary + ".part");
    WriteCleavageModel(strTemporary, model);
    if (!StampHeaderText(strTemporary) || !LoadsAsModel(strTemporary)) {
        std::error_code ec;
        fs::remove(strTemporary, ec);
        RefuseWrite("cannot write " + strPath);
    }
    MoveIntoPlace(strTemporary, strPath);
}

void SaveTextFile(const std::string& strPath, const std::string& strText)
{
    const std::string strTemporary = strPath + ".new";
    for (const std::string& strTarget : {strPath, strTemporary}) {
        CheckTarget(strTarget);
    }
    const CRememberedTemporaryFile rememberTemporary(strTemporary);
    std::ofstream ofs(strTemporary, std::ios::binary | std::ios::trunc);
    if (ofs.is_open()) {
        ofs.write(strText.data(), static_cast<std::streamsize>(strText.size()));
        ofs.close();
    }
    if (!ofs) {
        std::error_code ec;
        fs::remove(strTemporary, ec);
        RefuseWrite("cannot write " + strPath);
    }
    MoveIntoPlace(strTemporary, strPath);
}

std::string CrossValidationText(const CCleavageTrainSet& trainSet, const CCrossValidation& validation)
{
    std::string strText = std::string(kCrossValidationHeader) + "\n";
    strText.reserve(strText.size() + 16 * trainSet.SiteNum());
    for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
        strText += trainSet.m_vLabels[k] == 1 ? "1\t" : "0\t";
        AppendDouble(strText, validation.m_vOutOfFoldProbability[k]);
        strText += '\t';
        AppendInt(strText, validation.m_vFoldOf[k]);
        strText += '\n';
    }
    return strText;
}
