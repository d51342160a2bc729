#include "detectability/model/ProteinScoring.h"
#include "detectability/PeptideContext.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "cleavage/CleavageFeatureMatrix.h"
#include "cleavage/CleavagePrediction.h"
#include "cleavage/CleavagePredictor.h"
#include "cleavage/Digestion.h"
#include "cleavage/PeptideLocation.h"
#include "cleavage/PeptideNineMers.h"
#include "cleavage/predictor/SitePredictor.h"
#include "common/Number.h"
#include "common/Report.h"
#include "input/FastaCheck.h"
#include "input/FastaReader.h"

namespace {

int IntAttribute(const CDetectabilityModel& model, const std::string& strKey)
{
    const std::string strValue = model.Attribute(strKey);
    try {
        size_t iUsed = 0;
        const int iValue = std::stoi(strValue, &iUsed);
        if (iUsed == strValue.size()) {
            return iValue;
        }
    } catch (const std::exception&) {
    }
    throw CDetectabilityError("The model holds no valid attribute " + strKey +
                              " (it was not written by TrainDetectabilityModel).");
}

// Site probabilities of every digested peptide from the cleavage model, then the peptides' own.
void PredictCleavage(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins,
                     const std::string& strCleavageModelPath)
{
    std::string strReason;
    if (!InitializeSitePredictorFromFile(strCleavageModelPath, strReason)) {
        throw CDetectabilityError("The cleavage predictor failed: " + strReason);
    }
    const size_t iSampleNum = CountCleavageSamples(vPeptides);
    CCleavagePredictor cleavagePredictor;
    CCleavageFeatureMatrix matrix;
    cleavagePredictor.CalculateTestFeatures(vPeptides, vProteins, matrix, iSampleNum);
    std::vector<double> vProbabilities(iSampleNum, 0.0);
    const bool bPredicted = PredictSiteProbabilities(matrix, vProbabilities.data(), strReason);
    TerminateSitePredictor();
    if (!bPredicted) {
        throw CDetectabilityError("The cleavage predictor failed: " + strReason);
    }
    SetCleavageSitePro(vProbabilities.data(), vProbabilities.size(), vPeptides);
}

// The 588 values of each peptide, computed on several threads (the calculator is read-only and each
// thread keeps its own scratch space), as the run's feature tables hold them: the model learnt from those.
void CalculateRows(const std::vector<CPeptide>& vPeptides, size_t iFirst, size_t iNum,
                   const std::vector<CProtein>& vProteins, const CFeatureCalculator& calculator, int iThreads,
                   CFeatureMatrix& rows)
{
    rows.m_vValues.resize(iNum * CFeatureMatrix::kColumnNum);
    const auto Work = [&](size_t iBegin, size_t iEnd) {
        double adValues[CFeatureMatrix::kColumnNum];
        for (size_t i = iBegin; i < iEnd; ++i) {
            const CPeptide& peptide = vPeptides[iFirst + i];
            const CProtein& protein = vProteins[static_cast<size_t>(peptide.m_iProteinIndex)];
            // The digestion placed every peptide: its context is read there, not searched for again.
            const size_t iStart = FirstOccurrenceOf(peptide, protein.m_strSequence);
            calculator.CalculatePeptideFeatures(peptide.m_strSequence,
                                                iStart == std::string::npos
                                                    ? GetPeptideContext(protein, peptide.m_strSequence)
                                                    : PeptideContextAt(protein.m_strSequence, iStart, peptide.m_strSequence.size()),
                                                adValues);
            adValues[CFeatureMatrix::kCleavageColumn] = peptide.m_dCleavagePro;
            rows.SetRowAsWritten(i, adValues);
        }
    };
    const size_t iThreadNum = static_cast<size_t>(std::max(iThreads, 1));
    const size_t iChunk = (iNum + iThreadNum - 1) / iThreadNum;
    std::vector<std::thread> vThreads;
    for (size_t t = 1; t < iThreadNum && t * iChunk < iNum; ++t) {
        vThreads.emplace_back(Work, t * iChunk, std::min(iNum, (t + 1) * iChunk));
    }
    Work(0, std::min(iNum, iChunk));
    for (std::thread& thread : vThreads) {
        thread.join();
    }
}

// Peptides featurised and scored at a time: the feature rows of a whole proteome would take
// gigabytes, a block of this size some tens of megabytes.
constexpr size_t kBlockPeptides = 16384;

} // namespace

void ModelLengthRange(const CDetectabilityModel& model, int& iMinLength, int& iMaxLength)
{
    iMinLength = IntAttribute(model, "min_peptide_length");
    iMaxLength = IntAttribute(model, "max_peptide_length");
    // The range comes from the identified peptides of the training runs: a few residues to some dozens.
    if (iMinLength < 1 || iMaxLength < iMinLength || iMaxLength > kLongestModelPeptide) {
        throw CDetectabilityError("The model's peptide length range " + std::to_string(iMinLength) + " to "
                                  + std::to_string(iMaxLength) + " is not a range of peptide lengths (from 1 up to "
                                  + std::to_string(kLongestModelPeptide) + ", the shortest first).");
    }
}

std::vector<double> ScoreDigestedPeptides(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins,
                                          const std::string& strCleavageModelPath,
                                          const CFeatureCalculator& calculator, const CDetectabilityModel& model,
                                          int iThreads)
{
    std::vector<double> vScores;
    if (vPeptides.empty()) {
        return vScores;
    }
    PredictCleavage(vPeptides, vProteins, strCleavageModelPath);
    vScores.reserve(vPeptides.size());
    CFeatureMatrix rows;
    for (size_t iFirst = 0; iFirst < vPeptides.size(); iFirst += kBlockPeptides) {
        const size_t iNum = std::min(kBlockPeptides, vPeptides.size() - iFirst);
        CalculateRows(vPeptides, iFirst, iNum, vProteins, calculator, iThreads, rows);
        const std::vector<double> vBlockScores = model.Predict(rows);
        vScores.insert(vScores.end(), vBlockScores.begin(), vBlockScores.end());
    }
    return vScores;
}

CFeatureMatrix DigestedPeptideRows(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins,
                                   const std::string& strCleavageModelPath, const CFeatureCalculator& calculator,
                                   int iThreads)
{
    CFeatureMatrix rows;
    if (vPeptides.empty()) {
        return rows;
    }
    PredictCleavage(vPeptides, vProteins, strCleavageModelPath);
    CalculateRows(vPeptides, 0, vPeptides.size(), vProteins, calculator, iThreads, rows);
    return rows;
}

std::vector<CScoredPeptide> ScoreProteins(const std::vector<CProtein>& vProteins, int iMinLength, int iMaxLength,
                                          const std::string& strCleavageModelPath,
                                          const CFeatureCalculator& calculator, const CDetectabilityModel& model,
                                          int iThreads)
{
    CBasicParameters basicParameters;
    basicParameters.m_iMinPeptideLength = iMinLength;
    basicParameters.m_iMaxPeptideLength = iMaxLength;
    std::vector<CPeptide> vPeptides;
    InSilicoDigest(basicParameters, vPeptides, vProteins, iThreads);
    // The digestion keeps a protein without any K or R whole, whatever its length; a ranked peptide
    // lies in the model's range.
    std::erase_if(vPeptides, [&](const CPeptide& peptide) {
        const long long iLength = static_cast<long long>(peptide.m_strSequence.size());
        return iLength < iMinLength || iLength > iMaxLength;
    });
    if (vPeptides.empty()) {
        return {};
    }
    const std::vector<double> vScores =
        ScoreDigestedPeptides(vPeptides, vProteins, strCleavageModelPath, calculator, model, iThreads);

    // The digestion lists each protein's peptides together, in protein order.
    std::vector<CScoredPeptide> vScored(vPeptides.size());
    for (size_t i = 0; i < vPeptides.size(); ++i) {
        const CPeptide& peptide = vPeptides[i];
        CScoredPeptide& scored = vScored[i];
        scored.m_strProtein = peptide.m_strProteinName;
        scored.m_strPeptide = peptide.m_strSequence;
        const std::string& strProtein = vProteins[static_cast<size_t>(peptide.m_iProteinIndex)].m_strSequence;
        scored.m_iStart = FirstOccurrenceOf(peptide, strProtein) + 1;
        scored.m_iEnd = scored.m_iStart + peptide.m_strSequence.size() - 1;
        scored.m_dCleavageProbability = peptide.m_dCleavagePro;
        scored.m_dScore = vScores[i];
    }
    size_t iBegin = 0;
    while (iBegin < vScored.size()) {
        const int iProtein = vPeptides[iBegin].m_iProteinIndex;
        size_t iEnd = iBegin + 1;
        while (iEnd < vScored.size() && vPeptides[iEnd].m_iProteinIndex == iProtein) {
            ++iEnd;
        }
        std::stable_sort(vScored.begin() + static_cast<std::ptrdiff_t>(iBegin),
                         vScored.begin() + static_cast<std::ptrdiff_t>(iEnd),
                         [](const CScoredPeptide& a, const CScoredPeptide& b) { return a.m_dScore > b.m_dScore; });
        for (size_t i = iBegin; i < iEnd; ++i) {
            vScored[i].m_iRank = static_cast<int>(i - iBegin) + 1;
        }
        iBegin = iEnd;
    }
    return vScored;
}

std::string FormatPredictionTable(const std::vector<CScoredPeptide>& vPeptides, int iTop)
{
    std::string strText = "Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\n";
    for (const CScoredPeptide& peptide : vPeptides) {
        if (iTop > 0 && peptide.m_iRank > iTop) {
            continue;
        }
        strText += peptide.m_strProtein;
        strText += '\t';
        strText += peptide.m_strPeptide;
        strText += '\t';
        AppendInt(strText, static_cast<long long>(peptide.m_iStart));
        strText += '\t';
        AppendInt(strText, static_cast<long long>(peptide.m_iEnd));
        strText += '\t';
        AppendDouble(strText, peptide.m_dCleavageProbability);
        strText += '\t';
        AppendDouble(strText, peptide.m_dScore);
        strText += '\t';
        AppendInt(strText, peptide.m_iRank);
        strText += '\n';
    }
    return strText;
}

std::string FindAAIndexFile(const std::string& strProgramPath)
{
    return FindDataFile(strProgramPath, "aaindex.ini");
}

std::string FindDataFile(const std::string& strProgramPath, const std::string& strName)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> vCandidates = {fs::path(strName)};
    const fs::path programPath = fs::weakly_canonical(fs::path(strProgramPath), ec);
    if (!ec && programPath.has_parent_path()) {
        vCandidates.push_back(programPath.parent_path().parent_path() / "share" / "ConstructOrvanSeparateTrainSet" /
                              strName);
    }
    vCandidates.push_back(fs::path(ORVAN_DATA_DIR) / strName);
    for (const fs::path& candidate : vCandidates) {
        if (fs::is_regular_file(candidate, ec)) {
            return candidate.string();
        }
    }
    return "";
}

// Every entry of the FASTA text, whatever its identifier: the reader keeps the entries whose
// identifier is in the map, so the map is filled with every identifier first.
std::vector<CProtein> ReadFastaProteins(const std::string& strPath, const std::string& strRule)
{
    std::ifstream ifs(strPath, std::ios::binary);
    if (!ifs.is_open()) {
        throw CDetectabilityError("Cannot open " + strPath);
    }
    std::ostringstream oss;
    oss << ifs.rdbuf();
    const std::string strText = oss.str();

    CBasicParameters basicParameters;
    if (!basicParameters.m_regIdentifierParsingRule.Compile(strRule)) {
        throw CDetectabilityError("The identifier rule " + strRule + " is not a valid regular expression.");
    }
    CProteinGroupMap mapIdentifiers;
    std::istringstream issHeaders(strText);
    std::string strLine;
    while (std::getline(issHeaders, strLine)) {
        if (!strLine.empty() && strLine[0] == '>') {
            std::string strIdentifier;
            const std::string strHeader = (strLine.back() == '\r' ? strLine.substr(0, strLine.size() - 1) : strLine) + "\n";
            if (basicParameters.m_regIdentifierParsingRule.Search(strHeader, strIdentifier) ==
                CIdentifierRule::ESearch::Found) {
                mapIdentifiers.emplace(strIdentifier, 0);
            }
        }
    }
    // Checked whole before any work: a wrong file stops here with its place named.
    CFastaCheck check;
    std::string strError;
    if (!CheckFastaText(strText, strPath, basicParameters.m_regIdentifierParsingRule, check, strError)) {
        throw CDetectabilityError(strError);
    }
    for (const std::string& strWarning : check.m_vWarnings) {
        WriteDiagnostic("Warning:\t" + strWarning + "\n");
    }
    std::vector<CProtein> vProteins;
    std::istringstream issEntries(strText);
    ReadFastaStream(basicParameters, issEntries, strPath, vProteins, mapIdentifiers, nullptr);
    // An entry repeated exactly is ranked once, under its first place.
    std::unordered_set<std::string> setSeen;
    std::erase_if(vProteins, [&](const CProtein& protein) { return !setSeen.insert(protein.m_strProteinName).second; });
    return vProteins;
}
