#include "results/DetectabilityTableReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <tuple>

#include "common/BlockPipeline.h"
#include "common/Error.h"
#include "common/FastDouble.h"
#include "common/LargePages.h"
#include "common/Text.h"
#include "results/OutputCatalogue.h"
#include "results/ResultFiles.h"
#include "results/StageCounts.h"

namespace {

std::string LineText(const std::string& strName, size_t iLine)
{
    return strName + " line " + std::to_string(iLine);
}

// A table of the run that a detectability tool needs and cannot open.
std::string CannotOpenRunTableText(const std::string& strPath)
{
    return CannotOpenText(strPath) + " (the detectability tools need the result directory of a full run).";
}

// Powers of ten below 10^8 as whole numbers.
constexpr std::uint64_t kPowersOfTenWhole[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Eight bytes of text as one word, the first character in the lowest byte.
inline std::uint64_t TextWord(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// How many of the word's characters, from the first, are decimal digits (8 when all are). A byte is
// a digit when its high nibble is 3 and stays 3 after adding 6 to it; a carry out of a byte of 0xFA
// or more can only spoil bytes after that one, which is a non-digit already.
inline int LeadingDigits(std::uint64_t w)
{
    const std::uint64_t t = (w & 0xF0F0F0F0F0F0F0F0ULL) | (((w + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4);
    const std::uint64_t m = t ^ 0x3333333333333333ULL;
    return m == 0 ? 8 : __builtin_ctzll(m) / 8;
}

// The value of the first n (1 to 8) digit characters of the word: the digits moved to the top of the
// word (zeros before them) and combined in pairs, fours and the eight at once.
inline std::uint64_t DigitsValue(std::uint64_t w, int n)
{
    std::uint64_t x = (w - 0x3030303030303030ULL) << (8 * (8 - n));
    x = x * 10 + (x >> 8);
    x = (((x & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((x >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return static_cast<std::uint32_t>(x);
}

// Parses one value of a feature row ("%.6g" text, "nan", "inf", "-inf") up to the next tab or the end.
// The tables are written with six significant digits, so nearly every value is a short decimal: its
// digits form an integer below 2^53 and its exponent is within 22, and one multiplication or division
// by an exact power of ten then rounds to the very double std::from_chars gives. Anything else (more
// digits, a far exponent, nan, inf, a fault) goes to std::from_chars.
const char* ParseValue(const char* p, const char* pEnd, float& fValue, bool& bOk)
{
    // The usual value first, without a loop per character: at most seven digits, a point and one to
    // seven more, then the tab, read a word at a time. The same product or quotient as below gives
    // its double; any other shape (an exponent, more digits, no digit, near the end) goes below.
    if (pEnd - p >= 18) {
        const bool bNegative = *p == '-';
        const char* q = p + (bNegative ? 1 : 0);
        const int iWhole = LeadingDigits(TextWord(q));
        if (iWhole > 0 && iWhole < 8) {
            std::uint64_t iMantissa = DigitsValue(TextWord(q), iWhole);
            q += iWhole;
            int iFraction = 0;
            if (*q == '.') {
                iFraction = LeadingDigits(TextWord(q + 1));
                if (iFraction > 0 && iFraction < 8) {
                    iMantissa = iMantissa * kPowersOfTenWhole[iFraction] + DigitsValue(TextWord(q + 1), iFraction);
                    q += 1 + iFraction;
                } else {
                    q = p; // no digit or too many after the point: the general path
                }
            }
            if (q != p && *q == '\t') {
                double d = static_cast<double>(iMantissa);
                d = iFraction > 0 ? d / kExactPowersOfTen[iFraction] : d;
                fValue = static_cast<float>(bNegative ? -d : d);
                bOk = true;
                return q;
            }
        }
    }
    const char* q = p;
    const bool bNegative = q < pEnd && *q == '-';
    q += bNegative ? 1 : 0;
    std::uint64_t iMantissa = 0;
    int iDigits = 0;
    int iExponent = 0;
    for (; q < pEnd && static_cast<unsigned>(*q - '0') < 10; ++q, ++iDigits) {
        iMantissa = iMantissa * 10 + static_cast<unsigned>(*q - '0');
    }
    if (q < pEnd && *q == '.') {
        for (++q; q < pEnd && static_cast<unsigned>(*q - '0') < 10; ++q, ++iDigits, --iExponent) {
            iMantissa = iMantissa * 10 + static_cast<unsigned>(*q - '0');
        }
    }
    bool bFast = iDigits > 0 && iDigits <= 15;
    if (bFast && q < pEnd && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        const bool bNegativeExponent = r < pEnd && *r == '-';
        r += (r < pEnd && (*r == '-' || *r == '+')) ? 1 : 0;
        int iValue = 0;
        int iExponentDigits = 0;
        for (; r < pEnd && static_cast<unsigned>(*r - '0') < 10 && iExponentDigits < 4; ++r, ++iExponentDigits) {
            iValue = iValue * 10 + (*r - '0');
        }
        bFast = iExponentDigits > 0 && (r == pEnd || static_cast<unsigned>(*r - '0') >= 10);
        iExponent += bNegativeExponent ? -iValue : iValue;
        q = r;
    }
    if (bFast && iExponent >= -22 && iExponent <= 22) {
        double d = static_cast<double>(iMantissa);
        d = iExponent < 0 ? d / kExactPowersOfTen[-iExponent] : d * kExactPowersOfTen[iExponent];
        fValue = static_cast<float>(bNegative ? -d : d);
        bOk = true;
        return q;
    }
    double d = 0.0;
    const char* pStart = p;
    if (p < pEnd && *p == '-' && pEnd - p >= 4 && p[1] == 'n') {
        // "-nan" from other writers: a missing value like "nan".
        ++pStart;
    }
    const auto result = std::from_chars(pStart, pEnd, d);
    bOk = result.ec == std::errc() || result.ec == std::errc::result_out_of_range;
    fValue = static_cast<float>(d);
    return result.ptr;
}

// Parses one row of a feature table (the line without its line end) into pRow and cLabel; returns
// false with the fault in strFault.
bool ParseFeatureLine(const char* p, const char* const pEnd, bool bTestLayout, float* pRow, unsigned char& cLabel,
                      std::string& strFault)
{
    for (size_t j = 0; j < CFeatureMatrix::kColumnNum; ++j) {
        bool bOk = false;
        p = ParseValue(p, pEnd, pRow[j], bOk);
        if (!bOk || p == pEnd || *p != '\t') {
            strFault = "value " + std::to_string(j + 1) + " is not a number followed by a tab (a row holds " +
                       std::to_string(CFeatureMatrix::kColumnNum) + " values and the label).";
            return false;
        }
        ++p;
    }
    const bool bLabelOk =
        p < pEnd && (*p == '0' || *p == '1') && (bTestLayout ? (p + 2 == pEnd && p[1] == '\t') : p + 1 == pEnd);
    if (!bLabelOk) {
        strFault = "the label after the " + std::to_string(CFeatureMatrix::kColumnNum) + " values is not 0 or 1" +
                   (bTestLayout ? " followed by a tab." : " at the line end.");
        return false;
    }
    cLabel = *p == '1' ? 1 : 0;
    return true;
}

// The label of a row whose values are not needed: the last field ("0" or "1", then a tab in the test
// layout).
bool ParseLabelOnly(const char* p, const char* const pEnd, bool bTestLayout, unsigned char& cLabel, std::string& strFault)
{
    const char* pLabel = pEnd - (bTestLayout ? 2 : 1);
    const bool bOk =
        pLabel - p >= 2 && pLabel[-1] == '\t' && (*pLabel == '0' || *pLabel == '1') && (!bTestLayout || pLabel[1] == '\t');
    if (!bOk) {
        strFault = std::string("the line does not end with the label 0 or 1") + (bTestLayout ? " followed by a tab." : ".");
        return false;
    }
    cLabel = *pLabel == '1' ? 1 : 0;
    return true;
}

// One stretch of whole lines of a table, parsed by one thread into its own rows of the matrix.
struct CTableChunk {
    const char* m_pBegin = nullptr;
    const char* m_pEnd = nullptr;
    size_t m_iFirstLine = 1; // number of the chunk's first line in the file
    size_t m_iFirstRow = 0;  // index of the chunk's first row in the matrix
    size_t m_iRowNum = 0;    // rows (non-empty lines) in the chunk
    size_t m_iLineNum = 0;   // line feeds in the chunk
    size_t m_iFaultLine = 0; // first faulty line, 0 when none
    std::string m_strFault;
};

// The end of line [p, pEnd): the line feed, or pEnd for a last line without one.
const char* LineEnd(const char* p, const char* pEnd)
{
    const void* pFeed = std::memchr(p, '\n', static_cast<size_t>(pEnd - p));
    return pFeed != nullptr ? static_cast<const char*>(pFeed) : pEnd;
}

// The line's text without its line end; a carriage return before a line feed is dropped, as
// ReadTextLine does.
const char* TextEnd(const char* pLine, const char* pLineEnd, const char* pEnd)
{
    return pLineEnd < pEnd && pLineEnd > pLine && pLineEnd[-1] == '\r' ? pLineEnd - 1 : pLineEnd;
}

void CountChunkRows(CTableChunk& chunk)
{
    for (const char* p = chunk.m_pBegin; p < chunk.m_pEnd;) {
        const char* pLineEnd = LineEnd(p, chunk.m_pEnd);
        chunk.m_iRowNum += TextEnd(p, pLineEnd, chunk.m_pEnd) > p ? 1 : 0;
        chunk.m_iLineNum += pLineEnd < chunk.m_pEnd ? 1 : 0;
        p = pLineEnd + 1;
    }
}

// Parses the chunk's rows into *pMatrix and vLabels, or its labels alone when pMatrix is null.
void ParseChunkRows(CTableChunk& chunk, bool bTestLayout, CFeatureMatrix* pMatrix, std::vector<unsigned char>& vLabels)
{
    size_t iRow = chunk.m_iFirstRow;
    size_t iLine = chunk.m_iFirstLine;
    for (const char* p = chunk.m_pBegin; p < chunk.m_pEnd; ++iLine) {
        const char* pLineEnd = LineEnd(p, chunk.m_pEnd);
        const char* pTextEnd = TextEnd(p, pLineEnd, chunk.m_pEnd);
        if (pTextEnd > p) {
            const bool bOk = pMatrix != nullptr
                                 ? ParseFeatureLine(p, pTextEnd, bTestLayout,
                                                    pMatrix->m_vValues.data() + iRow * CFeatureMatrix::kColumnNum,
                                                    vLabels[iRow], chunk.m_strFault)
                                 : ParseLabelOnly(p, pTextEnd, bTestLayout, vLabels[iRow], chunk.m_strFault);
            if (!bOk) {
                chunk.m_iFaultLine = iLine;
                return;
            }
            ++iRow;
        }
        p = pLineEnd + 1;
    }
}

// A whole file mapped read-only into memory; empty when the file is empty.
class CMappedFile {
public:
    explicit CMappedFile(const std::string& strPath)
    {
        const int iFile = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (iFile < 0 || ::fstat(iFile, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (iFile >= 0) {
                ::close(iFile);
            }
            throw CDetectabilityError(CannotOpenRunTableText(strPath));
        }
        m_iSize = static_cast<size_t>(info.st_size);
        if (m_iSize > 0) {
            void* pData = ::mmap(nullptr, m_iSize, PROT_READ, MAP_PRIVATE, iFile, 0);
            if (pData == MAP_FAILED) {
                const int iError = errno;
                ::close(iFile);
                // No address space left for the mapping is memory that ran out, not an unreadable file.
                if (iError == ENOMEM) {
                    throw std::bad_alloc();
                }
                throw CDetectabilityError("Cannot read " + strPath + ".");
            }
            ::madvise(pData, m_iSize, MADV_SEQUENTIAL);
            m_pData = static_cast<const char*>(pData);
        }
        ::close(iFile);
    }
    ~CMappedFile()
    {
        if (m_pData != nullptr) {
            ::munmap(const_cast<char*>(m_pData), m_iSize);
        }
    }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    const char* Begin() const { return m_pData; }
    const char* End() const { return m_pData + m_iSize; }

private:
    const char* m_pData = nullptr;
    size_t m_iSize = 0;
};

std::ifstream OpenTable(const std::string& strPath)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CDetectabilityError(CannotOpenRunTableText(strPath));
    }
    return ifs;
}

} // namespace

CFeatureMatrix CFeatureMatrix::Select(const std::vector<std::size_t>& vRows) const
{
    CFeatureMatrix selected;
    selected.m_vValues.resize(vRows.size() * kColumnNum);
    for (size_t i = 0; i < vRows.size(); ++i) {
        std::copy_n(Row(vRows[i]), kColumnNum, selected.m_vValues.begin() + static_cast<std::ptrdiff_t>(i * kColumnNum));
    }
    return selected;
}

void CFeatureMatrix::SetRowAsWritten(std::size_t iRow, const double* adValues)
{
    float* pRow = m_vValues.data() + iRow * kColumnNum;
    for (std::size_t j = 0; j < kColumnNum; ++j) {
        pRow[j] = static_cast<float>(RoundAsWrittenFast(adValues[j]));
    }
}

void CFeatureMatrix::Append(CFeatureMatrix&& other)
{
    if (m_vValues.empty()) {
        // The first run's rows are taken over rather than copied: a human-scale table is hundreds of
        // megabytes.
        m_vValues.swap(other.m_vValues);
    } else {
        m_vValues.insert(m_vValues.end(), other.m_vValues.begin(), other.m_vValues.end());
    }
    other.m_vValues = decltype(other.m_vValues)();
}

void ReadFeatureRows(std::istream& is, const std::string& strName, bool bTestLayout, CFeatureMatrix& matrix,
                     std::vector<unsigned char>& vLabels)
{
    const std::string strText{std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>()};
    ReadFeatureText(strText.data(), strText.data() + strText.size(), strName, bTestLayout, 1, &matrix, vLabels);
}

void ReadFeatureText(const char* pBegin, const char* pEnd, const std::string& strName, bool bTestLayout, int iThreads,
                     CFeatureMatrix* pMatrix, std::vector<unsigned char>& vLabels, size_t iMinChunkBytes)
{
    // Chunks of whole lines, a few per thread so that an uneven chunk does not hold the others up.
    const size_t iSize = static_cast<size_t>(pEnd - pBegin);
    const size_t iChunkNum =
        iThreads > 1 ? std::min<size_t>(static_cast<size_t>(iThreads) * 4, iSize / std::max<size_t>(iMinChunkBytes, 1) + 1)
                     : 1;
    std::vector<CTableChunk> vChunks(iChunkNum);
    const char* p = pBegin;
    for (size_t i = 0; i < iChunkNum; ++i) {
        vChunks[i].m_pBegin = p;
        const char* pCut = i + 1 == iChunkNum ? pEnd : std::max(p, pBegin + iSize / iChunkNum * (i + 1));
        p = pCut < pEnd ? LineEnd(pCut, pEnd) : pEnd;
        p = p < pEnd ? p + 1 : pEnd;
        vChunks[i].m_pEnd = p;
    }
    // Each chunk writes only its own counts and, below, its own rows: the blocks need no writer.
    RunOrderedBlocks(
        iChunkNum, 1, iThreads, [&](CRowBlock& block) { CountChunkRows(vChunks[block.m_iBegin]); }, [](CRowBlock&) {});

    const size_t iFirstRow = vLabels.size();
    size_t iRowNum = 0;
    size_t iLineNum = 0;
    for (CTableChunk& chunk : vChunks) {
        chunk.m_iFirstRow = iFirstRow + iRowNum;
        chunk.m_iFirstLine = 1 + iLineNum;
        iRowNum += chunk.m_iRowNum;
        iLineNum += chunk.m_iLineNum;
    }
    const size_t iValueNum = (iFirstRow + iRowNum) * CFeatureMatrix::kColumnNum;
    if (pMatrix != nullptr && pMatrix->m_vValues.capacity() < iValueNum) {
        decltype(pMatrix->m_vValues) vValues;
        vValues.reserve(iValueNum);
        AdviseLargePages(vValues.data(), iValueNum * sizeof(float));
        vValues = pMatrix->m_vValues;
        pMatrix->m_vValues.swap(vValues);
    }
    if (pMatrix != nullptr) {
        pMatrix->m_vValues.resize(iValueNum);
    }
    vLabels.resize(iFirstRow + iRowNum);
    RunOrderedBlocks(
        iChunkNum, 1, iThreads,
        [&](CRowBlock& block) { ParseChunkRows(vChunks[block.m_iBegin], bTestLayout, pMatrix, vLabels); },
        [](CRowBlock&) {});

    for (const CTableChunk& chunk : vChunks) {
        if (chunk.m_iFaultLine != 0) {
            if (pMatrix != nullptr) {
                pMatrix->m_vValues.resize(iFirstRow * CFeatureMatrix::kColumnNum);
            }
            vLabels.resize(iFirstRow);
            throw CDetectabilityError(LineText(strName, chunk.m_iFaultLine) + ": " + chunk.m_strFault);
        }
    }
}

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
            mapProteins.emplace(vFields[1], vFields[0]);
        }
    }
    return mapProteins;
}

CDetectabilityRun LoadDetectabilityRun(const std::string& strDirectory, int iThreads, bool bTrainValues)
{
    namespace fs = std::filesystem;
    const auto Path = [&](EOutputFile eFile) { return (fs::path(strDirectory) / OutputFileName(eFile)).string(); };
    CDetectabilityRun run;
    run.m_strDirectory = strDirectory;

    const std::string strTrainPath = Path(EOutputFile::DetectabilityTrainData);
    const std::string strTestPath = Path(EOutputFile::DetectTestForAllPeptides);
    const std::string strTrainNamesPath = Path(EOutputFile::PeptidesInTrainSet);
    const std::string strTestNamesPath = Path(EOutputFile::AllPepCleavagePros);
    // The name files are read beside the feature tables: they are small but read on one thread.
    struct CNames {
        std::vector<std::string> m_vTrainPeptides;
        std::vector<unsigned char> m_vTrainLabels;
        std::vector<std::string> m_vTestPeptides;
        std::vector<std::string> m_vTestProteins;
        std::vector<unsigned char> m_vIdentified;
        std::unordered_map<std::string, std::string> m_mapIdentifiedProteins;
    };
    std::future<CNames> futureNames = std::async(std::launch::async, [&] {
        CNames names;
        {
            std::ifstream ifs = OpenTable(strTrainNamesPath);
            ReadTrainPeptideNames(ifs, strTrainNamesPath, names.m_vTrainPeptides, names.m_vTrainLabels);
        }
        {
            std::ifstream ifs = OpenTable(strTestNamesPath);
            ReadDigestedPeptideNames(ifs, strTestNamesPath, names.m_vTestPeptides, names.m_vTestProteins,
                                     names.m_vIdentified);
        }
        std::ifstream ifs = OpenTable(Path(EOutputFile::IdentifiedPeptides));
        names.m_mapIdentifiedProteins = ReadIdentifiedPeptideProteins(ifs);
        return names;
    });
    // A fault of a feature table is reported first, as when the files are read one after the other
    // (the names' reading is waited for either way).
    {
        const CMappedFile file(strTrainPath);
        ReadFeatureText(file.Begin(), file.End(), strTrainPath, false, iThreads, bTrainValues ? &run.m_trainRows : nullptr,
                        run.m_vTrainLabels);
    }
    {
        const CMappedFile file(strTestPath);
        ReadFeatureText(file.Begin(), file.End(), strTestPath, true, iThreads, &run.m_testRows, run.m_vTestLabels);
    }
    CNames names = futureNames.get();
    run.m_vTrainPeptides = std::move(names.m_vTrainPeptides);
    run.m_vTestPeptides = std::move(names.m_vTestPeptides);
    run.m_vTestProteins = std::move(names.m_vTestProteins);
    const std::vector<unsigned char>& vTrainNameLabels = names.m_vTrainLabels;
    const std::vector<unsigned char>& vIdentified = names.m_vIdentified;
    const std::unordered_map<std::string, std::string>& mapIdentifiedProteins = names.m_mapIdentifiedProteins;

    // The rows carry no names: they are joined to the name files by position, so the counts and the
    // labels must agree (a file of another run, or a run that dropped rows, would join wrongly).
    if (run.m_vTrainPeptides.size() != run.m_vTrainLabels.size()) {
        throw CDetectabilityError(strTrainPath + " holds " + std::to_string(run.m_vTrainLabels.size()) + " rows but " +
                                  strTrainNamesPath + " names " + std::to_string(run.m_vTrainPeptides.size()) +
                                  " peptides; they must come from the same run.");
    }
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
        mapTestRow.emplace(run.m_vTestPeptides[i], i);
    }
    for (size_t i = 0; i < run.m_vTrainPeptides.size(); ++i) {
        const std::string& strPeptide = run.m_vTrainPeptides[i];
        const auto itTest = mapTestRow.find(strPeptide);
        const std::string strDigestProtein = itTest != mapTestRow.end() ? run.m_vTestProteins[itTest->second] : "";
        const auto itIdentified = mapIdentifiedProteins.find(strPeptide);
        std::string strProtein = run.m_vTrainLabels[i] != 0 && itIdentified != mapIdentifiedProteins.end()
                                     ? itIdentified->second
                                     : strDigestProtein;
        if (strProtein.empty()) {
            throw CDetectabilityError("The training peptide " + strPeptide + " (" + strTrainNamesPath + " line " +
                                      std::to_string(i + 1) + ") has no protein in " + strTestNamesPath +
                                      " or IdentifiedPeptides.txt.");
        }
        run.m_vTrainLinkedProteins.push_back(strDigestProtein != strProtein ? strDigestProtein : "");
        run.m_vTrainProteins.push_back(std::move(strProtein));
    }

    // The digestion's length range as the run's summary records it; a run of an older version, whose
    // summary does not, gets the range of its digested peptides.
    std::ifstream ifsSummary;
    CStageCounts stageCounts;
    if (OpenInputFile(ifsSummary, (fs::path(strDirectory) / kRunSummaryFileName).string()) &&
        ReadStageCounts(ifsSummary, stageCounts) && stageCounts.m_iMinPeptideLength >= 0 &&
        stageCounts.m_iMaxPeptideLength >= 0) {
        run.m_iMinLength = stageCounts.m_iMinPeptideLength;
        run.m_iMaxLength = stageCounts.m_iMaxPeptideLength;
    } else {
        run.m_iMinLength = std::numeric_limits<int>::max();
        run.m_iMaxLength = 0;
        for (const std::string& strPeptide : run.m_vTestPeptides) {
            run.m_iMinLength = std::min(run.m_iMinLength, static_cast<int>(strPeptide.size()));
            run.m_iMaxLength = std::max(run.m_iMaxLength, static_cast<int>(strPeptide.size()));
        }
    }
    return run;
}

std::vector<std::string> ReadRunValueNames(const std::string& strDirectory)
{
    const std::string strPath =
        (std::filesystem::path(strDirectory) / OutputFileName(EOutputFile::DetectabilityFeatureNames)).string();
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        return DetectabilityValueNames(std::vector<std::string>());
    }
    std::vector<std::string> vNames;
    std::string strLine;
    while (ReadTextLine(ifs, strLine)) {
        vNames.push_back(strLine);
    }
    if (vNames.size() != CFeatureMatrix::kColumnNum) {
        throw CDetectabilityError(strPath + " names " + std::to_string(vNames.size()) + " values where a row holds " +
                                  std::to_string(CFeatureMatrix::kColumnNum) + ".");
    }
    return vNames;
}

std::vector<std::string> ReadRunsValueNames(const std::vector<std::string>& vDirectories)
{
    namespace fs = std::filesystem;
    std::vector<std::string> vNames;
    std::string strNamedBy;
    for (const std::string& strDirectory : vDirectories) {
        std::error_code ec;
        if (!fs::exists(fs::path(strDirectory) / OutputFileName(EOutputFile::DetectabilityFeatureNames), ec)) {
            continue;
        }
        std::vector<std::string> vRunNames = ReadRunValueNames(strDirectory);
        if (vNames.empty()) {
            vNames = std::move(vRunNames);
            strNamedBy = strDirectory;
        } else if (vRunNames != vNames) {
            throw CDetectabilityError("The runs " + strNamedBy + " and " + strDirectory +
                                      " name their detectability values differently (" +
                                      OutputFileName(EOutputFile::DetectabilityFeatureNames) +
                                      "): their features were computed with other index tables.");
        }
    }
    return vNames.empty() ? DetectabilityValueNames(std::vector<std::string>()) : vNames;
}
