/*
 * Turns the text tables of one run's result directory into feature rows, labels, peptide names and
 * proteins that line up by index. Each reader takes an open stream plus, where it reports bad
 * lines, a name for its messages, and appends to the caller's vectors. LoadDetectabilityRun calls
 * them in turn, checks that rows and names agree, and only then gives the training peptides their
 * proteins, because that step indexes the names and labels together. The digestion's length range
 * comes last, from the log or, failing that, from the peptides just read. Malformed feature or
 * name tables throw CDetectabilityError.
 */
#include "detectability/model/RunTables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

#include "common/Text.h"

namespace {

std::string LineText(const std::string& strName, size_t iLine)
{
    return strName + " line " + std::to_string(iLine);
}

// Parses one value of a feature row ("%.6g" text, "nan", "inf", "-inf") up to the next tab or the end.
const char* ParseValue(const char* p, const char* pEnd, float& fValue, bool& bOk)
{
    double d = 0.0;
    const char* pStart = p;
    if (p < pEnd && *p == '-' && pEnd - p >= 4 && p[1] == 'n') {
        // "-nan" from other writers: a missing value like "nan".
        ++pStart;
    }
    // from_chars needs no terminator and ignores the locale, so a decimal point reads the same
    // everywhere. It stops at the first character that is no part of the number: "1.5x" gives 1.5
    // with the result pointing at x, which the caller then refuses because it is not a tab.
    const auto result = std::from_chars(pStart, pEnd, d);
    // A number beyond the range of a double still counts as a number; from_chars then leaves d at
    // 0.0. An empty field is an invalid argument and fails.
    bOk = result.ec == std::errc() || result.ec == std::errc::result_out_of_range;
    fValue = static_cast<float>(d);
    return result.ptr;
}

// The stream is returned by value, so the file closes when the caller's variable leaves its scope.
std::ifstream OpenTable(const std::string& strPath)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CDetectabilityError("Cannot open " + strPath +
                                  " (the detectability tools need the result directory of a full run).");
    }
    return ifs;
}

} // namespace

// Copies the rows in the order vRows lists them: {4, 0} puts row 4 first and row 0 second, and an
// index given twice gives the row twice. The indices are not checked here, so each must be below
// this matrix's row count.
CFeatureMatrix CFeatureMatrix::Select(const std::vector<std::size_t>& vRows) const
{
    CFeatureMatrix selected;
    selected.m_vValues.resize(vRows.size() * kColumnNum);
    for (size_t i = 0; i < vRows.size(); ++i) {
        std::copy_n(Row(vRows[i]), kColumnNum, selected.m_vValues.begin() + static_cast<std::ptrdiff_t>(i * kColumnNum));
    }
    return selected;
}

// Rows lie one after another in a single vector, so joining two matrices is joining their values.
// The other matrix must not be this one: insert may not read from the vector it grows.
void CFeatureMatrix::Append(const CFeatureMatrix& other)
{
    m_vValues.insert(m_vValues.end(), other.m_vValues.begin(), other.m_vValues.end());
}

// A row is its values, each followed by a tab, then the label; with bTestLayout one more tab
// closes the line. Rows are added to what matrix and vLabels already hold, and an error leaves the
// rows before it in place.
void ReadFeatureRows(std::istream& is, const std::string& strName, bool bTestLayout, CFeatureMatrix& matrix,
                     std::vector<unsigned char>& vLabels)
{
    std::string strLine;
    size_t iLine = 0;
    float afRow[CFeatureMatrix::kColumnNum];
    while (ReadTextLine(is, strLine)) {
        // Counted before empty lines are skipped, so that messages give the line as an editor
        // shows it.
        ++iLine;
        if (strLine.empty()) {
            continue;
        }
        const char* p = strLine.data();
        const char* const pEnd = p + strLine.size();
        for (size_t j = 0; j < CFeatureMatrix::kColumnNum; ++j) {
            bool bOk = false;
            p = ParseValue(p, pEnd, afRow[j], bOk);
            // The end is tested before *p is read. The last value needs its tab too, since the
            // label follows it.
            if (!bOk || p == pEnd || *p != '\t') {
                throw CDetectabilityError(LineText(strName, iLine) + ": value " + std::to_string(j + 1) +
                                          " is not a number followed by a tab (a row holds 588 values and the label).");
            }
            ++p;
        }
        // Exactly the label may remain: "1" in the training layout, "1" and a tab in the test
        // layout. A row with one value too many fails here, as its label place holds more than a
        // single 0 or 1.
        const bool bLabelOk = p < pEnd && (*p == '0' || *p == '1') &&
                              (bTestLayout ? (p + 2 == pEnd && p[1] == '\t') : p + 1 == pEnd);
        if (!bLabelOk) {
            throw CDetectabilityError(LineText(strName, iLine) + ": the label after the 588 values is not 0 or 1" +
                                      (bTestLayout ? " followed by a tab." : " at the line end."));
        }
        // Stored only once the label has passed, so matrix and vLabels gain a row together or not
        // at all.
        matrix.m_vValues.insert(matrix.m_vValues.end(), afRow, afRow + CFeatureMatrix::kColumnNum);
        vLabels.push_back(*p == '1' ? 1 : 0);
    }
}

// The three vectors grow together, one entry per line after the header. Columns after the third
// are ignored.
void ReadDigestedPeptideNames(std::istream& is, const std::string& strName, std::vector<std::string>& vPeptides,
                              std::vector<std::string>& vProteins, std::vector<unsigned char>& vIdentified)
{
    std::string strLine;
    std::vector<std::string> vFields;
    size_t iLine = 0;
    while (ReadTextLine(is, strLine)) {
        ++iLine;
        if (iLine == 1 || strLine.empty()) {
            continue;
        }
        SplitString(strLine, '\t', vFields);
        if (vFields.size() < 3 || (vFields[2] != "0" && vFields[2] != "1")) {
            throw CDetectabilityError(LineText(strName, iLine) +
                                      ": expected the peptide, its protein and the identified flag (0/1).");
        }
        vPeptides.push_back(vFields[0]);
        vProteins.push_back(vFields[1]);
        vIdentified.push_back(vFields[2] == "1" ? 1 : 0);
    }
}

// Unlike the digested list this table has no header, so its first line is already a peptide, and
// it must have exactly two columns.
void ReadTrainPeptideNames(std::istream& is, const std::string& strName, std::vector<std::string>& vPeptides,
                           std::vector<unsigned char>& vLabels)
{
    std::string strLine;
    std::vector<std::string> vFields;
    size_t iLine = 0;
    while (ReadTextLine(is, strLine)) {
        ++iLine;
        if (strLine.empty()) {
            continue;
        }
        SplitString(strLine, '\t', vFields);
        if (vFields.size() != 2 || (vFields[1] != "0" && vFields[1] != "1")) {
            throw CDetectabilityError(LineText(strName, iLine) + ": expected the peptide and its label (0/1).");
        }
        vPeptides.push_back(vFields[0]);
        vLabels.push_back(vFields[1] == "1" ? 1 : 0);
    }
}

// Maps each peptide (second column) to its protein (first column). Lines with fewer than two
// columns are passed over without an error.
std::unordered_map<std::string, std::string> ReadIdentifiedPeptideProteins(std::istream& is)
{
    std::unordered_map<std::string, std::string> mapProteins;
    std::string strLine;
    std::vector<std::string> vFields;
    bool bHeader = true;
    while (ReadTextLine(is, strLine)) {
        if (bHeader) {
            bHeader = false;
            continue;
        }
        SplitString(strLine, '\t', vFields);
        if (vFields.size() >= 2) {
            // emplace keeps the first protein when a peptide is listed again.
            mapProteins.emplace(vFields[1], vFields[0]);
        }
    }
    return mapProteins;
}

// True only when both lengths were read. On false one of the two may already have been
// overwritten, so the caller must set both.
bool ReadDigestionLengthRange(std::istream& is, int& iMinLength, int& iMaxLength)
{
    static const std::string strMinText = "The minimum length of identified peptides is ";
    static const std::string strMaxText = "The maximum length of identified peptides is ";
    bool bMin = false;
    bool bMax = false;
    std::string strLine;
    // Reads to the end without stopping at a match, so the last matching line decides.
    while (ReadTextLine(is, strLine)) {
        // The tuples hold pointers, so one loop body fills the caller's lengths and the two flags.
        for (auto [pText, pValue, pFound] : {std::tuple{&strMinText, &iMinLength, &bMin},
                                             std::tuple{&strMaxText, &iMaxLength, &bMax}}) {
            if (strLine.compare(0, pText->size(), *pText) == 0) {
                const char* pStart = strLine.data() + pText->size();
                *pFound = std::from_chars(pStart, strLine.data() + strLine.size(), *pValue).ec == std::errc();
            }
        }
    }
    return bMin && bMax;
}

CDetectabilityRun LoadDetectabilityRun(const std::string& strDirectory)
{
    namespace fs = std::filesystem;
    const auto Path = [&](const char* pName) { return (fs::path(strDirectory) / pName).string(); };
    CDetectabilityRun run;
    run.m_strDirectory = strDirectory;

    const std::string strTrainPath = Path("DetectabilityTrainData.txt");
    const std::string strTestPath = Path("DetectTestForAllPeptides.txt");
    const std::string strTrainNamesPath = Path("PeptidesInTrainSet.txt");
    const std::string strTestNamesPath = Path("AllPepCleavageProsUsedInDetectModel.txt");
    {
        std::ifstream ifs = OpenTable(strTrainPath);
        ReadFeatureRows(ifs, strTrainPath, false, run.m_trainRows, run.m_vTrainLabels);
    }
    {
        std::ifstream ifs = OpenTable(strTestPath);
        ReadFeatureRows(ifs, strTestPath, true, run.m_testRows, run.m_vTestLabels);
    }
    // Kept only to be compared with the labels of the feature rows; the run stores the latter.
    std::vector<unsigned char> vTrainNameLabels;
    {
        std::ifstream ifs = OpenTable(strTrainNamesPath);
        ReadTrainPeptideNames(ifs, strTrainNamesPath, run.m_vTrainPeptides, vTrainNameLabels);
    }
    std::vector<unsigned char> vIdentified;
    {
        std::ifstream ifs = OpenTable(strTestNamesPath);
        ReadDigestedPeptideNames(ifs, strTestNamesPath, run.m_vTestPeptides, run.m_vTestProteins, vIdentified);
    }
    std::unordered_map<std::string, std::string> mapIdentifiedProteins;
    {
        std::ifstream ifs = OpenTable(Path("IdentifiedPeptides.txt"));
        mapIdentifiedProteins = ReadIdentifiedPeptideProteins(ifs);
    }

    // The rows carry no names: they are joined to the name files by position, so the counts and the
    // labels must agree (a file of another run, or a run that dropped rows, would join wrongly).
    if (run.m_vTrainPeptides.size() != run.m_vTrainLabels.size()) {
        throw CDetectabilityError(strTrainPath + " holds " + std::to_string(run.m_vTrainLabels.size()) + " rows but " +
                                  strTrainNamesPath + " names " + std::to_string(run.m_vTrainPeptides.size()) +
                                  " peptides; they must come from the same run.");
    }
    // Equal counts do not prove equal order. Labels 1, 0, 0 against 1, 1, 0 have the same count
    // but differ at the second row, and stop here.
    if (vTrainNameLabels != run.m_vTrainLabels) {
        throw CDetectabilityError("The labels of " + strTrainPath + " and " + strTrainNamesPath + " disagree.");
    }
    if (run.m_vTestPeptides.size() != run.m_vTestLabels.size()) {
        throw CDetectabilityError(strTestPath + " holds " + std::to_string(run.m_vTestLabels.size()) + " rows but " +
                                  strTestNamesPath + " names " + std::to_string(run.m_vTestPeptides.size()) +
                                  " peptides; they must come from the same run.");
    }
    if (vIdentified != run.m_vTestLabels) {
        throw CDetectabilityError("The identified flags of " + strTestPath + " and " + strTestNamesPath + " disagree.");
    }

    // A training peptide's protein: the identified peptide's accession (high peptides), else the
    // protein the digestion gave it (low peptides are digested peptides).
    std::unordered_map<std::string, size_t> mapTestRow;
    mapTestRow.reserve(run.m_vTestPeptides.size());
    for (size_t i = 0; i < run.m_vTestPeptides.size(); ++i) {
        // The first row of a repeated sequence wins, so the lookup below gives the protein of its
        // first place in the digestion.
        mapTestRow.emplace(run.m_vTestPeptides[i], i);
    }
    for (size_t i = 0; i < run.m_vTrainPeptides.size(); ++i) {
        const std::string& strPeptide = run.m_vTrainPeptides[i];
        const auto itTest = mapTestRow.find(strPeptide);
        const std::string strDigestProtein = itTest != mapTestRow.end() ? run.m_vTestProteins[itTest->second] : "";
        const auto itIdentified = mapIdentifiedProteins.find(strPeptide);
        // A peptide labelled 1, identified under protein A and digested from B, gets A, with B
        // kept as its linked protein. Labelled 0, it gets B and no linked protein, even if it is
        // in the identified list.
        std::string strProtein = run.m_vTrainLabels[i] != 0 && itIdentified != mapIdentifiedProteins.end()
                                     ? itIdentified->second
                                     : strDigestProtein;
        if (strProtein.empty()) {
            throw CDetectabilityError("The training peptide " + strPeptide + " (" + strTrainNamesPath + " line " +
                                      std::to_string(i + 1) + ") has no protein in " + strTestNamesPath +
                                      " or IdentifiedPeptides.txt.");
        }
        // Compared before strProtein is moved from on the next line. Both vectors get one entry
        // per training peptide, which keeps them parallel to the rows.
        run.m_vTrainLinkedProteins.push_back(strDigestProtein != strProtein ? strDigestProtein : "");
        run.m_vTrainProteins.push_back(std::move(strProtein));
    }

    std::ifstream ifsLog;
    // If the log cannot be opened or lacks either length, the range is taken from the digested
    // peptides instead.
    if (!OpenInputFile(ifsLog, Path("Log.txt")) ||
        !ReadDigestionLengthRange(ifsLog, run.m_iMinLength, run.m_iMaxLength)) {
        // Starting from the opposite extremes lets the first peptide set both ends: lengths 9, 7
        // and 12 give 7 to 12. This also discards a length the log reader may have set on its own.
        run.m_iMinLength = std::numeric_limits<int>::max();
        run.m_iMaxLength = 0;
        for (const std::string& strPeptide : run.m_vTestPeptides) {
            run.m_iMinLength = std::min(run.m_iMinLength, static_cast<int>(strPeptide.size()));
            run.m_iMaxLength = std::max(run.m_iMaxLength, static_cast<int>(strPeptide.size()));
        }
    }
    return run;
}
