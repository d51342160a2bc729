/*
 * Rebuilds, from the summary a finished run left, the peptides of the proteins its abundance
 * filter dropped, with their feature rows and labels. ReadRunInputs turns the recorded settings
 * into paths checked from here, RunBasicParameters packs them for the run's own loaders, and
 * LoadDroppedProteinRows loads, ranks, filters, samples, digests and marks in that order. Each
 * step works on the lists the step before it left, so the order is fixed. A CError from the reused
 * stages leaves as a CDetectabilityError.
 */
#include "detectability/model/DroppedProteins.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "results/CleavageModelFile.h"
#include "cleavage/Digestion.h"
#include "common/Error.h"
#include "common/Path.h"
#include "common/RunReporter.h"
#include "detectability/model/ProteinScoring.h"
#include "input/PeptideTable.h"
#include "input/ProteinGroups.h"
#include "results/ResultFiles.h"
#include "selection/ProteinFilter.h"
#include "input/Records.h"
#include "settings/RunSettings.h"

namespace fs = std::filesystem;

namespace {

// A value of another JSON type, such as a bare true or a number, is refused like a missing key. A
// summary whose "settings" is absent makes at() throw the JSON library's exception, which
// ReadRunInputs translates.
std::string Setting(const nlohmann::json& summary, const std::string& strKey, const std::string& strPath)
{
    const nlohmann::json& settings = summary.at("settings");
    if (!settings.contains(strKey) || !settings.at(strKey).is_string()) {
        throw CDetectabilityError(strPath + " records no setting " + strKey + ".");
    }
    return settings.at(strKey).get<std::string>();
}

// A recorded path as seen from here: relative ones are relative to the run's start directory.
std::string FromStart(const std::string& strStart, const std::string& strPath)
{
    // The condition groups as (absolute or no start) ? path : joined. Start "out/r1" and path
    // "ident" give "out/r1/ident"; with an empty start the path stays relative to the current
    // directory.
    return fs::path(strPath).is_absolute() || strStart.empty() ? strPath : (fs::path(strStart) / strPath).string();
}

} // namespace

void SpreadSample(std::vector<CProtein>& vProteins, std::size_t iMaxProteins)
{
    const std::size_t iNum = vProteins.size();
    if (iMaxProteins == 0 || iNum <= iMaxProteins) {
        return;
    }
    std::vector<CProtein> vKept;
    vKept.reserve(iMaxProteins);
    for (std::size_t k = 0; k < iMaxProteins; ++k) {
        // The index is rounded down and grows by at least one per step, because iNum is greater
        // than iMaxProteins here, so no protein is moved from twice. Keeping 4 of 10 takes the
        // indices 0, 2, 5 and 7.
        vKept.push_back(std::move(vProteins[k * iNum / iMaxProteins]));
    }
    vProteins = std::move(vKept);
}

std::string RunStartDirectory(const std::string& strResultDirectory, const std::string& strRecordedResultPath)
{
    const fs::path recorded = fs::path(strRecordedResultPath).lexically_normal();
    if (recorded.is_absolute()) {
        return "";
    }
    fs::path start = fs::path(strResultDirectory).lexically_normal();
    std::vector<fs::path> vRecorded;
    for (const fs::path& part : recorded) {
        // The normal form of "result/" ends in an empty part, which would match no directory name
        // below.
        if (!part.empty() && part != ".") {
            vRecorded.push_back(part);
        }
    }
    if (!start.has_filename()) {
        start = start.parent_path(); // a trailing separator
    }
    // Compares from the last part backwards and strips one directory per match: "out/r1/a/b" with
    // "a/b" loses b, then a, and leaves "out/r1". A single mismatch gives up the whole answer, not
    // just the rest of it.
    for (auto it = vRecorded.rbegin(); it != vRecorded.rend(); ++it) {
        if (start.filename() != *it) {
            return "";
        }
        start = start.parent_path();
    }
    return start.string();
}

CRunInputs ReadRunInputs(const std::string& strResultDirectory)
{
    const std::string strPath = (fs::path(strResultDirectory) / kRunSummaryFileName).string();
    std::ifstream ifs(strPath);
    if (!ifs.is_open()) {
        throw CDetectabilityError(CannotOpenText(strPath) + ", the record of the run's inputs.");
    }
    nlohmann::json summary;
    // JSON exceptions from parsing, at(), get() and Setting all end in the one handler below. The
    // CDetectabilityError thrown inside is not a JSON exception and passes through with its own
    // text.
    try {
        summary = nlohmann::json::parse(ifs);
        if (!summary.contains("settings") || !summary.contains("resultDirectory")) {
            throw CDetectabilityError(strPath + " holds no settings of the run.");
        }
        const std::string strStart = RunStartDirectory(strResultDirectory, summary.at("resultDirectory").get<std::string>());
        CRunInputs inputs;
        inputs.m_strIdentificationDirectory = FromStart(strStart, Setting(summary, kIdentResultDirectoryKey, strPath));
        inputs.m_strFasta = FromStart(strStart, Setting(summary, kProteinSequenceFileKey, strPath));
        inputs.m_strIdentifierRule = Setting(summary, kIdentifierRuleKey, strPath);
        // Only the exact text "true" turns the removal on. The prefix is then required; otherwise
        // it is not looked up and stays empty.
        inputs.m_bRemoveContaminants = Setting(summary, kContaminantFlagKey, strPath) == "true";
        if (inputs.m_bRemoveContaminants) {
            inputs.m_strContaminantPrefix = Setting(summary, kContaminantPrefixKey, strPath);
        }
        // A summary without "inputs" gives an empty list here, and an entry without a path gives
        // no usable file. Neither stops the loop: the file check further down reports what is
        // still unset. If a role occurs twice, the last entry counts.
        for (const nlohmann::json& input : summary.value("inputs", nlohmann::json::array())) {
            const std::string strRole = input.value("role", "");
            if (strRole == "cleavage model") {
                inputs.m_strCleavageModel = FromStart(strStart, input.value("path", ""));
            } else if (strRole == "amino-acid indices") {
                inputs.m_strAAIndex = FromStart(strStart, input.value("path", ""));
            }
        }
        // The run works on a copy of the result directory's cleavage model: that copy is the one left.
        const std::string strResultModel = (fs::path(strResultDirectory) / kCleavageModelFileName).string();
        if (fs::is_regular_file(strResultModel)) {
            inputs.m_strCleavageModel = strResultModel;
        }
        // Pairs each name with a pointer to its member, so one loop checks the three files after
        // the cleavage model has got its final path.
        for (const auto& [pName, pFile] :
             {std::pair{"protein database", &inputs.m_strFasta}, std::pair{"cleavage model", &inputs.m_strCleavageModel},
              std::pair{"amino-acid indices", &inputs.m_strAAIndex}}) {
            if (pFile->empty() || !fs::is_regular_file(*pFile)) {
                throw CDetectabilityError(std::string("The run's ") + pName + " " + *pFile + " (recorded in " + strPath +
                                          ") is not found from here.");
            }
        }
        // The reused stages end the process on a missing input; a missing one only costs these figures.
        for (const std::string& strTable :
             {PeptideTablePath(inputs.m_strIdentificationDirectory),
              JoinPath(inputs.m_strIdentificationDirectory, "\\experimentalDesignTemplate.txt")}) {
            if (!fs::is_regular_file(strTable)) {
                throw CDetectabilityError("The run's identification table " + strTable + " is not found from here.");
            }
        }
        return inputs;
    } catch (const nlohmann::json::exception& e) {
        throw CDetectabilityError(strPath + " is no run summary: " + e.what());
    }
}

CBasicParameters RunBasicParameters(const CRunInputs& inputs, int iMinLength, int iMaxLength)
{
    CBasicParameters basicParameters;
    // Compiles the rule into the parameters themselves, so the loaders receive it ready to use; a
    // rule that fails stops here before any file is read.
    if (!basicParameters.m_regIdentifierParsingRule.Compile(inputs.m_strIdentifierRule)) {
        throw CDetectabilityError("The run's identifier rule " + inputs.m_strIdentifierRule + " does not compile.");
    }
    basicParameters.m_strIdentResultDirectoryPath = inputs.m_strIdentificationDirectory;
    basicParameters.m_strProteinSequenceFilePath = inputs.m_strFasta;
    // Must name the same file that ReadRunInputs checked for, or that check would no longer
    // protect the loaders.
    basicParameters.m_strExperimentalDesignPath =
        JoinPath(inputs.m_strIdentificationDirectory, "\\experimentalDesignTemplate.txt");
    basicParameters.m_bIfExistContaminantProtein = inputs.m_bRemoveContaminants;
    basicParameters.m_strPrefixOfContaminantProtein = inputs.m_strContaminantPrefix;
    basicParameters.m_iMinPeptideLength = iMinLength;
    basicParameters.m_iMaxPeptideLength = iMaxLength;
    // The run wrote its side files already; read again here, nothing is written (there is no
    // result directory to write them to: they went to the file system's root before).
    basicParameters.m_bWriteRunFiles = false;
    return basicParameters;
}

CDroppedProteinRows LoadDroppedProteinRows(const std::string& strResultDirectory, int iMinLength, int iMaxLength,
                                           int iThreads, CRunReporter& reporter)
{
    const CRunInputs inputs = ReadRunInputs(strResultDirectory);
    const CBasicParameters basicParameters = RunBasicParameters(inputs, iMinLength, iMaxLength);

    std::vector<CProtein> vDropped;
    std::vector<CPeptide> vDigested;
    CDroppedProteinRows dropped;
    try {
        // The reused run stages' console and log text is the run's, not the trainer's.
        CStandardErrorOnlyReporter silent(reporter);
        // The run's own first steps: its identified peptides, their proteins, the abundance filter.
        std::vector<CPeptide> vIdentified;
        LoadIdentifiedPeptides(basicParameters, vIdentified, iThreads, silent);
        // At this point vDropped holds the whole protein list; it shrinks to the dropped ones only
        // after the filter below.
        LoadProteinGroups(basicParameters, vDropped, vIdentified, silent);
        std::vector<int> vCountRanking;
        std::vector<int> vCoverageRanking;
        RankProteins(vDropped, vIdentified, vCountRanking, vCoverageRanking, iThreads, silent);
        // The filter moves the kept proteins out of the list it is given: a copy of it, so that the
        // dropped ones are found by name in the whole list.
        std::vector<CProtein> vRanked = vDropped;
        std::unordered_set<std::string> setKept;
        for (const CProtein& protein : KeepUpperHalves(vRanked, vCountRanking, vCoverageRanking)) {
            setKept.insert(protein.m_strProteinName);
        }
        // Matching is by name, so every entry that shares its name with a kept protein goes too.
        std::erase_if(vDropped, [&](const CProtein& protein) { return setKept.count(protein.m_strProteinName) != 0; });
        // Sampling comes before the digestion, so that digestion, cleavage prediction and feature
        // calculation are spent on at most kMaxDroppedProteins proteins.
        SpreadSample(vDropped, kMaxDroppedProteins);
        for (CProtein& protein : vDropped) {
            // The digestion passes in ProteinScoring.cpp skip a protein whose flag is set, so it
            // is cleared on each one before digesting.
            protein.m_bSelected = false;
        }
        InSilicoDigest(basicParameters, vDigested, vDropped, iThreads, silent);
        // Peptides must go before the rows are computed: rows, labels and names are matched by
        // position alone. With limits 7 and 25, lengths 7 and 25 stay while 6 and 26 go.
        std::erase_if(vDigested, [&](const CPeptide& peptide) {
            // Made signed, since comparing an unsigned size with a negative int limit would turn
            // the limit into a huge number.
            const long long iLength = static_cast<long long>(peptide.m_strSequence.size());
            return iLength < iMinLength || iLength > iMaxLength;
        });
        MarkIdentifiedDigestedPeptides(basicParameters, vDigested, iThreads, silent);
        const CFeatureCalculator calculator(inputs.m_strAAIndex, silent);
        // Finds each peptide's protein through its index into vDropped, so that list must not be
        // reordered or shortened after the digestion. No peptides give an empty matrix and empty
        // lists.
        dropped.m_rows = DigestedPeptideRows(vDigested, vDropped, inputs.m_strCleavageModel, calculator, iThreads, silent);
    } catch (const CError& e) {
        throw CDetectabilityError(e.what());
    }
    // Walks vDigested in the order the rows were computed, so entry i of each list describes row
    // i.
    for (const CPeptide& peptide : vDigested) {
        dropped.m_vLabels.push_back(peptide.m_bIdentified ? 1 : 0);
        dropped.m_vPeptides.push_back(peptide.m_strSequence);
        dropped.m_vProteins.push_back(peptide.m_strProteinName);
    }
    return dropped;
}
