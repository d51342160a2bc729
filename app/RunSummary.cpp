/*
 * Gathers what a run used, did and produced into one JSON text, and words the lines a user reads
 * when the run ends. BuildRunSummary takes settings and counts from the run's context, but inputs,
 * cleavage model and outputs come from the files on disk at the moment of the call, so the outputs
 * must be finished before it runs. WriteRunSummary puts that text into the result directory.
 * EndOfRunText and ModelSizeWarning both rely on the same count of training sites, read back from
 * the training set file.
 */
#include "app/RunSummary.h"

#include <openssl/evp.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/RunContext.h"
#include "results/CleavageModelFile.h"
#include "common/Error.h"
#include "common/InstalledData.h"
#include "common/OutputFile.h"
#include "common/Path.h"
#include "results/OutputCatalogue.h"
#include "settings/ParameterCheck.h"
#include "settings/RunSettings.h"
#include "input/Records.h"

namespace fs = std::filesystem;

namespace {

// Gives whole seconds in UTC with a literal Z, for example 1970-01-01T00:00:00Z for the epoch.
// gmtime_r fills the caller's own struct, so no static buffer is shared between threads.
std::string UtcTimeText(std::chrono::system_clock::time_point time)
{
    const std::time_t iTime = std::chrono::system_clock::to_time_t(time);
    std::tm tmUtc{};
    gmtime_r(&iTime, &tmUtc);
    char acText[32];
    // The text for a four-digit year takes 20 characters and fits the buffer; strftime returns 0
    // when it does not fit, which gives an empty string.
    const size_t iLength = std::strftime(acText, sizeof acText, "%Y-%m-%dT%H:%M:%SZ", &tmUtc);
    return std::string(acText, iLength);
}

// Size, line count and, when asked, SHA-256 of a file, read once in large pieces.
struct CFileFacts {
    // Set only once a regular file has been opened, so a directory or an unreadable file counts as
    // absent.
    bool m_bExists = false;
    unsigned long long m_iSize = 0;
    // Counts line feeds, so a last line without one is not counted: "a\nb" gives 1.
    unsigned long long m_iLines = 0;
    // Lower-case hex; stays empty when no hash was asked for or the digest context could not be
    // created.
    std::string m_strSha256;
};

CFileFacts ReadFileFacts(const std::string& strPath, bool bHash)
{
    CFileFacts facts;
    std::error_code ec;
    if (!fs::is_regular_file(strPath, ec)) {
        return facts;
    }
    std::ifstream ifs(strPath, std::ios::binary);
    if (!ifs.is_open()) {
        return facts;
    }
    facts.m_bExists = true;
    // A null pointer means "do not hash" for the rest of the function; unique_ptr does not call
    // the deleter on null.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> pHash(bHash ? EVP_MD_CTX_new() : nullptr, EVP_MD_CTX_free);
    if (pHash != nullptr) {
        EVP_DigestInit_ex(pHash.get(), EVP_sha256(), nullptr);
    }
    std::vector<char> vBuffer(1 << 20);
    // The last, short read sets the stream's fail state but still delivers bytes, so gcount
    // decides and not the stream. A file of 2.5 MiB comes as two full pieces and one of 524288
    // bytes; a file of exactly 1 MiB needs a second read that returns 0 and breaks.
    while (ifs) {
        ifs.read(vBuffer.data(), static_cast<std::streamsize>(vBuffer.size()));
        const size_t iRead = static_cast<size_t>(ifs.gcount());
        if (iRead == 0) {
            break;
        }
        facts.m_iSize += iRead;
        // memchr jumps from one line feed to the next, and ++p steps past the one just found. The
        // length shrinks with p, so the search never leaves the bytes read this time, even when
        // older bytes follow them in the buffer.
        for (const char* p = vBuffer.data();
             (p = static_cast<const char*>(std::memchr(p, '\n', vBuffer.data() + iRead - p))) != nullptr; ++p) {
            ++facts.m_iLines;
        }
        if (pHash != nullptr) {
            EVP_DigestUpdate(pHash.get(), vBuffer.data(), iRead);
        }
    }
    if (pHash != nullptr) {
        unsigned char acDigest[EVP_MAX_MD_SIZE];
        unsigned int iDigestSize = 0;
        EVP_DigestFinal_ex(pHash.get(), acDigest, &iDigestSize);
        static const char acHex[] = "0123456789abcdef";
        for (unsigned int i = 0; i < iDigestSize; ++i) {
            // High half of the byte first: 0xA7 becomes "a7", so the 32 bytes of a SHA-256 give 64
            // characters.
            facts.m_strSha256 += acHex[acDigest[i] >> 4];
            facts.m_strSha256 += acHex[acDigest[i] & 15];
        }
    }
    return facts;
}

// User plus system time. The two microsecond parts may add up to more than a second; the division
// carries that over: 0.7 s and 0.6 s give 1.3.
double CpuSeconds(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Uses the steady clock, so setting the system time during a run does not distort the duration.
// The value is taken at the call, so two calls in one run differ slightly.
double WallSeconds(const CRunFacts& facts)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - facts.m_clockStart).count();
}

// File names are case-sensitive on Linux, so the capitalised name is tried first. The lower-case
// path is returned without a check; Inputs drops it when no such file is there.
std::string PeptideTablePath(const std::string& strIdentDirectory)
{
    const std::string strUpper = JoinPath(strIdentDirectory, "\\Peptides.txt");
    std::error_code ec;
    return fs::exists(strUpper, ec) ? strUpper : JoinPath(strIdentDirectory, "\\peptides.txt");
}

// Keys appear in the order of KnownParameterKeys, not in that of the parameter file. A key that is
// neither given nor has a default is left out.
nlohmann::ordered_json Settings(const CRunContext& context)
{
    nlohmann::ordered_json settings;
    const CParameterMap& mapValues = context.m_parameterFile.Values();
    for (const std::string& strKey : KnownParameterKeys()) {
        const auto it = mapValues.find(strKey);
        if (it != mapValues.end()) {
            settings[strKey] = it->second;
        } else if (const CParameterKey* pKey = FindParameterKey(strKey); pKey && pKey->m_pDefault) {
            // The suffix tells a default from the same value given by the user: a default of 7
            // appears as "7 (default)".
            settings[strKey] = std::string(pKey->m_pDefault) + " (default)";
        }
    }
    // Taken from the context, so it is the run's thread number and not the text of a setting.
    settings["threads"] = context.m_iThreadNum;
    return settings;
}

// Lists role, path, size and hash of each input that can be read; the others are skipped without a
// message. Each file is read in full for its hash, so large inputs add to the time this takes.
nlohmann::ordered_json Inputs(const CRunContext& context)
{
    const CBasicParameters& basic = context.m_basicParameters;
    std::vector<std::pair<std::string, std::string>> vInputs = {{"parameter file", context.m_strParameterFilePath}};
    if (!basic.m_strIdentResultDirectoryPath.empty()) {
        vInputs.emplace_back("peptide table", PeptideTablePath(basic.m_strIdentResultDirectoryPath));
        vInputs.emplace_back("experimental design", basic.m_strExperimentalDesignPath);
    }
    if (!basic.m_strProteinSequenceFilePath.empty()) {
        vInputs.emplace_back("protein database", basic.m_strProteinSequenceFilePath);
    }
    vInputs.emplace_back("amino-acid indices", kAAIndexFileName);
    // A bare name, resolved against the working directory, which is where PrepareCleavageModelFile
    // places the model.
    vInputs.emplace_back("cleavage model", kCleavageModelFileName);
    // Starting from array() makes an empty list print as [] and not as null.
    nlohmann::ordered_json inputs = nlohmann::ordered_json::array();
    for (const auto& [strRole, strPath] : vInputs) {
        const CFileFacts facts = ReadFileFacts(strPath, true);
        if (facts.m_bExists) {
            inputs.push_back(
                {{"role", strRole}, {"path", strPath}, {"bytes", facts.m_iSize}, {"sha256", facts.m_strSha256}});
        }
    }
    return inputs;
}

// The counts collected during the run come first, then the sizes of the context's lists. Assigning
// by key means that a name used below replaces an equal one from m_vCounts.
nlohmann::ordered_json Counts(const CRunContext& context)
{
    nlohmann::ordered_json counts;
    for (const auto& [strName, iCount] : context.m_facts.m_vCounts) {
        counts[strName] = iCount;
    }
    // The run's protein list holds the proteins the filter kept.
    size_t iSelected = 0;
    for (const CProtein& protein : context.m_vProteins) {
        iSelected += protein.m_bSelected ? 1 : 0;
    }
    counts["proteinsKept"] = context.m_vProteins.size();
    counts["proteinsForCleavageTraining"] = iSelected;
    counts["identifiedPeptides"] = context.m_vIdentifiedPeptides.size();
    counts["digestedPeptides"] = context.m_vDigestedPeptides.size();
    return counts;
}

// Returns JSON null when the model file is absent or does not read as a model, so the summary
// keeps its "cleavageModel" key either way and a bad model does not stop the summary.
nlohmann::ordered_json Model()
{
    CCleavageModel model;
    std::error_code ec;
    if (!fs::exists(kCleavageModelFileName, ec)) {
        return nullptr;
    }
    try {
        model = ReadCleavageModel(kCleavageModelFileName);
    } catch (const CError&) {
        return nullptr;
    }
    nlohmann::ordered_json json;
    json["path"] = kCleavageModelFileName;
    // JSON has no NaN or infinity, so a figure that is not finite is written as null; a real 0
    // stays 0.
    const auto number = [](double d) { return std::isfinite(d) ? nlohmann::ordered_json(d) : nlohmann::ordered_json(); };
    json["trainPositives"] = number(model.m_dTrainPositives);
    json["trainNegatives"] = number(model.m_dTrainNegatives);
    json["crossValidatedAUC"] = number(model.m_dCrossValidatedAUC);
    return json;
}

// Size and lines of an output file. A file this run wrote is known by its writer, which counted its
// lines as they went out: the run's large test sets are not read again. The size on disk decides
// whether the file is still the one written (another program may have replaced it since).
CFileFacts OutputFileFacts(const std::string& strPath)
{
    CWrittenFile written;
    std::error_code ec;
    // FindWrittenFile must come first because it fills the record that the size is compared with.
    // ec is tested last, after file_size has set it; any mismatch or error falls through to
    // reading the file.
    if (FindWrittenFile(strPath, written) && fs::is_regular_file(strPath, ec) &&
        fs::file_size(strPath, ec) == written.m_iByteNum && !ec) {
        CFileFacts facts;
        facts.m_bExists = true;
        facts.m_iSize = written.m_iByteNum;
        facts.m_iLines = written.m_iLineNum;
        return facts;
    }
    return ReadFileFacts(strPath, false);
}

// Follows the order of the output catalogue and leaves out files that are not there, so a run that
// stopped early lists only what exists.
nlohmann::ordered_json Outputs(const std::string& strResultPath)
{
    nlohmann::ordered_json outputs = nlohmann::ordered_json::array();
    for (int i = 0; i < g_iOutputFileNum; ++i) {
        const std::string strPath = OutputPath(strResultPath, g_aOutputFiles[i].m_eFile);
        const CFileFacts facts = OutputFileFacts(strPath);
        if (facts.m_bExists) {
            outputs.push_back({{"file", g_aOutputFiles[i].m_pName}, {"bytes", facts.m_iSize}, {"lines", facts.m_iLines}});
        }
    }
    return outputs;
}

std::string Fixed(double d, int iDecimals)
{
    char acText[64];
    std::snprintf(acText, sizeof acText, "%.*f", iDecimals, d);
    return acText;
}

} // namespace

// Keys are printed in the order they are set here. The CPU, memory and wall figures are taken
// before Inputs hashes the files, so that work is not included in them.
std::string BuildRunSummary(const CRunContext& context, const std::string& strStatus, int iExitStatus,
                            std::chrono::system_clock::time_point timeEnd)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const CRunFacts& facts = context.m_facts;
    nlohmann::ordered_json summary;
    summary["status"] = strStatus;
    // Keeps the low byte, as a shell does: -4 becomes 252.
    summary["exitStatus"] = iExitStatus & 0xFF;
    summary["program"] = "ConstructOrvanSeparateTrainSet";
    summary["version"] = ORVAN_VERSION;
    summary["startTime"] = UtcTimeText(facts.m_timeStart);
    summary["endTime"] = UtcTimeText(timeEnd);
    // Rounds to milliseconds: 12.34567 becomes 12346 and then 12.346.
    summary["wallSeconds"] = std::round(WallSeconds(facts) * 1000.0) / 1000.0;
    summary["cpuSeconds"] = std::round(CpuSeconds(usage) * 1000.0) / 1000.0;
    summary["peakMemoryKB"] = usage.ru_maxrss;
    summary["resultDirectory"] = context.m_basicParameters.m_strResultPath;
    summary["settings"] = Settings(context);
    summary["inputs"] = Inputs(context);
    summary["counts"] = Counts(context);
    summary["cleavageModel"] = Model();
    if (!context.m_basicParameters.m_strResultPath.empty()) {
        summary["outputs"] = Outputs(context.m_basicParameters.m_strResultPath);
    }
    summary[kStageCountsKey] = StageCountsJson(facts.m_stageCounts);
    return summary.dump(2) + "\n";
}

// The end time is taken here, after the file has opened. The caller learns from CloseChecked
// whether the summary was completed.
bool WriteRunSummary(const CRunContext& context, const std::string& strResultPath, const std::string& strStatus,
                     int iExitStatus)
{
    COutputFile file;
    if (!file.Open(JoinPath(strResultPath, std::string("\\") + kRunSummaryFileName))) {
        return false;
    }
    file.Write(BuildRunSummary(context, strStatus, iExitStatus, std::chrono::system_clock::now()));
    return file.CloseChecked();
}

namespace {

// The sites of a cleavage training set by class: [0] missed (label 0), [1] cleavage (label 1).
bool CountTrainingSites(const std::string& strTrainSetPath, long long (&aCounts)[2])
{
    // Zeroed before the file is opened, so the counts are defined even when false is returned.
    aCounts[0] = aCounts[1] = 0;
    std::ifstream ifs(strTrainSetPath, std::ios::binary);
    if (!ifs.is_open()) {
        return false;
    }
    std::string strLine;
    while (std::getline(ifs, strLine)) {
        if (!strLine.empty()) {
            // The label is the last character of the line: a line ending in 1 goes to [1], one
            // with any other ending to [0]. Empty lines are not counted.
            ++aCounts[strLine.back() == '1' ? 1 : 0];
        }
    }
    return true;
}

} // namespace

namespace {

// A completed run whose detectability sets hold no row gives the trainer nothing: said once more at
// the end, where a user reading only the last lines sees it. "" when both sets hold rows.
std::string EmptyDetectabilityNote(const std::string& strResultPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const EOutputFile eFile : {EOutputFile::DetectabilityTrainData, EOutputFile::DetectTestForAllPeptides}) {
        const std::string strPath = OutputPath(strResultPath, eFile);
        const auto iSize = fs::file_size(strPath, ec);
        // A missing file sets ec and gives no note; only an existing file of 0 bytes does. The
        // first one found ends the search.
        if (!ec && iSize == 0) {
            return "Warning:\tThe run completed, but " + strPath +
                   " holds no row: no detectability model can be trained on it; see the warnings above.\n";
        }
    }
    return "";
}

} // namespace

std::string EndOfRunText(const CRunFacts& facts, int iExitStatus, bool bWantsModel, const std::string& strResultPath,
                         const std::string& strParameterFilePath)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Status 0 wins over bWantsModel; only a non-zero status is split into a stop for want of a
    // model and a failure.
    const std::string strMeaning = iExitStatus == 0 ? "completed"
                                   : bWantsModel    ? "stopped after the cleavage training set"
                                                    : "failed";
    std::string strText = "Run " + strMeaning + " (status " + std::to_string(iExitStatus & 0xFF) + ") in " +
                          Fixed(WallSeconds(facts), 1) + " s wall, " + Fixed(CpuSeconds(usage), 1) + " s CPU, peak memory " +
                          Fixed(static_cast<double>(usage.ru_maxrss) / 1024.0, 0) + " MB; results in " +
                          (strResultPath.empty() ? "." : strResultPath) + "\n";
    // Left unset here: the && chain reads the counts only after CountTrainingSites has run and
    // returned true.
    long long aCounts[2];
    if (bWantsModel && CountTrainingSites(OutputPath(strResultPath, EOutputFile::CleavageTrainSet), aCounts) &&
        (aCounts[0] == 0 || aCounts[1] == 0)) {
        // A set without both classes cannot be trained on: the warnings above say why it came out so.
        strText += "The cleavage training set holds " + std::to_string(aCounts[1]) + " cleavage and " +
                   std::to_string(aCounts[0]) + " missed sites: the trainer needs both; see the warnings above.\n";
    }
    if (iExitStatus == 0 && !bWantsModel) {
        strText += EmptyDetectabilityNote(strResultPath);
    }
    if (bWantsModel) {
        strText += "Next: the cleavage training set is ready. Train the cleavage model, then run again:\n"
                   "  TrainCleavageModel " +
                   OutputPath(strResultPath, EOutputFile::CleavageTrainSet) + "\n" + "  ConstructOrvanSeparateTrainSet " +
                   strParameterFilePath + "\n";
    }
    return strText;
}

// The return inside the try ends the search at the first path that reads as a model, whether it
// matches or not; only a CError leads on to the next path. Weights and bias are compared exactly,
// so a model that differs in a single weight is not the default.
bool IsDefaultCleavageModel(const CCleavageModel& model)
{
    for (const std::string& strPath : DefaultCleavageModelPaths()) {
        try {
            const CCleavageModel defaultModel = ReadCleavageModel(strPath);
            return defaultModel.m_vWeights == model.m_vWeights && defaultModel.m_dBias == model.m_dBias;
        } catch (const CError&) {
            // Not installed here: the next place may hold it.
        }
    }
    return false;
}

std::string ModelSizeWarning(const std::string& strModelPath, const std::string& strTrainSetPath)
{
    CCleavageModel model;
    try {
        model = ReadCleavageModel(strModelPath);
    } catch (const CError&) {
        return "";
    }
    // Must precede the casts below, since converting NaN or infinity to an integer is undefined.
    if (!std::isfinite(model.m_dTrainPositives) || !std::isfinite(model.m_dTrainNegatives)) {
        return "";
    }
    // The shipped default model was trained on other runs on purpose: using it is the documented route.
    if (IsDefaultCleavageModel(model)) {
        return "";
    }
    long long aCounts[2];
    if (!CountTrainingSites(strTrainSetPath, aCounts)) {
        return "";
    }
    // Positives pair with cleavage sites [1] and negatives with missed sites [0]. A model trained
    // on 1200 and 3400 is silent for a set of 1200 and 3400, while 1201 and 3400 gives the
    // warning.
    if (static_cast<long long>(model.m_dTrainPositives) == aCounts[1] &&
        static_cast<long long>(model.m_dTrainNegatives) == aCounts[0]) {
        return "";
    }
    return "Warning:\tThe cleavage model was trained on " + std::to_string(static_cast<long long>(model.m_dTrainPositives)) +
           " cleavage and " + std::to_string(static_cast<long long>(model.m_dTrainNegatives)) +
           " missed sites, but this run's training set holds " + std::to_string(aCounts[1]) + " and " +
           std::to_string(aCounts[0]) +
           ": the model comes from another training set (pooled or older runs, or other "
           "settings).\n";
}
