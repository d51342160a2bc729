/*
 * Saves the trainer's model and text results, and lays out the cross-validation table. Both savers
 * first check their targets, then write the whole content to a neighbouring ".new" file and only
 * then rename it over the target, so a failed write leaves an earlier result as it was. Failures
 * come back as false with a reason.
 */
#include "cleavage/predictor/TrainerOutput.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/Number.h"

namespace fs = std::filesystem;

namespace {

// The first 116 bytes of a level-5 MAT-file are free text.
constexpr size_t kHeaderTextSize = 116;
constexpr const char* kHeaderText = "MATLAB 5.0 MAT-file, cleavage model written by TrainCleavageModel";

std::string KindOf(fs::file_type type)
{
    switch (type) {
    case fs::file_type::directory:
        return "a directory";
    case fs::file_type::symlink:
        return "a symbolic link";
    case fs::file_type::block:
        return "a block device";
    case fs::file_type::character:
        return "a character device";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "not a regular file";
    }
}

bool StampHeaderText(const std::string& strPath)
{
    std::string strText = kHeaderText;
    // Padding to exactly 116 bytes overwrites all the free text and leaves the header fields
    // behind it untouched.
    strText.resize(kHeaderTextSize, ' ');
    // Opening for both reading and writing keeps the existing content; opening for writing alone
    // would empty the model file.
    std::fstream fs(strPath, std::ios::in | std::ios::out | std::ios::binary);
    if (!fs.is_open()) {
        return false;
    }
    fs.seekp(0);
    fs.write(strText.data(), static_cast<std::streamsize>(strText.size()));
    fs.close();
    // Tested after the close, because buffered bytes may fail only when they are flushed.
    return !fs.fail();
}

// Renames the finished temporary file over the target, checking the target once more.
bool MoveIntoPlace(const std::string& strTemporary, const std::string& strPath, std::string& strReason)
{
    std::error_code ec;
    strReason = NonRegularTargetReason(strPath);
    if (strReason.empty()) {
        fs::rename(strTemporary, strPath, ec);
        if (!ec) {
            return true;
        }
        strReason = "cannot write " + strPath + ": " + ec.message();
    }
    // Reached when the target was refused or the rename failed; strReason is already set, and an
    // error of the removal itself is ignored.
    fs::remove(strTemporary, ec);
    return false;
}

} // namespace

std::string NonRegularTargetReason(const std::string& strPath)
{
    std::error_code ec;
    // The link itself is examined, not what it points to, so a symbolic link to a regular file is
    // refused as well.
    const fs::file_status status = fs::symlink_status(strPath, ec);
    if (ec || status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular) {
        return "";
    }
    return strPath + " is " + KindOf(status.type())
        + "; the trainer writes only to a new file or over a regular file";
}

bool SaveCleavageModelFile(const std::string& strPath, const CCleavageModel& model, std::string& strReason)
{
    const std::string strTemporary = strPath + ".new";
    // For model.mat the names checked are model.mat, model.mat.new and model.mat.new.part, all
    // before the first byte is written.
    for (const std::string& strTarget : {strPath, strTemporary, strTemporary + ".part"}) {
        strReason = NonRegularTargetReason(strTarget);
        if (!strReason.empty()) {
            return false;
        }
    }
    if (!WriteCleavageModel(strTemporary, model, strReason)) {
        return false;
    }
    CCleavageModel readBack;
    std::string strReadReason;
    // Reading back after the stamp checks the very bytes that will be renamed into place. The
    // values read are dropped; only success counts.
    if (!StampHeaderText(strTemporary) || !ReadCleavageModel(strTemporary, readBack, strReadReason)) {
        std::error_code ec;
        fs::remove(strTemporary, ec);
        strReason = "cannot write " + strPath;
        return false;
    }
    return MoveIntoPlace(strTemporary, strPath, strReason);
}

bool SaveTextFile(const std::string& strPath, const std::string& strText, std::string& strReason)
{
    const std::string strTemporary = strPath + ".new";
    for (const std::string& strTarget : {strPath, strTemporary}) {
        strReason = NonRegularTargetReason(strTarget);
        if (!strReason.empty()) {
            return false;
        }
    }
    std::ofstream ofs(strTemporary, std::ios::binary | std::ios::trunc);
    if (ofs.is_open()) {
        ofs.write(strText.data(), static_cast<std::streamsize>(strText.size()));
        ofs.close();
    }
    // One test covers a failed open, write or close, since each leaves the stream in a failed
    // state.
    if (!ofs) {
        std::error_code ec;
        fs::remove(strTemporary, ec);
        strReason = "cannot write " + strPath;
        return false;
    }
    return MoveIntoPlace(strTemporary, strPath, strReason);
}

std::string CrossValidationText(const CCleavageTrainSet& trainSet, const CCrossValidation& validation)
{
    std::string strText = "Label\tScore\tFold\n";
    // The 16 bytes per site are only a size estimate; longer lines still fit because the string
    // grows.
    strText.reserve(strText.size() + 16 * trainSet.SiteNum());
    for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
        strText += trainSet.m_vLabels[k] == 1 ? "1\t" : "0\t";
        // Both validation vectors are indexed by site, so they must come from a completed
        // cross-validation of this same set.
        AppendDouble(strText, validation.m_vOutOfFoldProbability[k]);
        strText += '\t';
        AppendInt(strText, validation.m_vFoldOf[k]);
        strText += '\n';
    }
    return strText;
}
