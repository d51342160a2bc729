#include "results/CleavageModelFile.h"

#include <matio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <system_error>

#include "common/Error.h"
#include "common/Number.h"
#include "common/Report.h"

namespace {

namespace fs = std::filesystem;

// matio reports trouble with a damaged file through its log. That text is not the run's console
// text: keep the last message so that it can be added to the reason, and print nothing.
std::string g_strMatioMessage;

void KeepMatioMessage(int /*iLevel*/, char* pMessage)
{
    g_strMatioMessage = pMessage != nullptr ? pMessage : "";
}

void QuietMatio()
{
    static const bool s_bDone = [] {
        Mat_LogInitFunc("orvan", KeepMatioMessage);
        return true;
    }();
    (void)s_bDone;
    g_strMatioMessage.clear();
}

// matio answers a failed allocation as it answers a missing or damaged variable: with a null
// pointer. malloc's ENOMEM tells the two apart, so that a run out of memory says so instead of
// blaming the model file.
template <typename T> T* CheckAllocation(T* pResult)
{
    if (pResult == nullptr && errno == ENOMEM) {
        ThrowOutOfMemory();
    }
    return pResult;
}
#define ORVAN_MATIO(call) (errno = 0, CheckAllocation(call))

class CMatFile {
public:
    explicit CMatFile(mat_t* pMat) : m_pMat(pMat) {}
    ~CMatFile() { Close(); }
    CMatFile(const CMatFile&) = delete;
    CMatFile& operator=(const CMatFile&) = delete;
    mat_t* Get() const { return m_pMat; }
    int Close()
    {
        int iResult = 0;
        if (m_pMat != nullptr) {
            iResult = Mat_Close(m_pMat);
            m_pMat = nullptr;
        }
        return iResult;
    }

private:
    mat_t* m_pMat;
};

class CMatVar {
public:
    explicit CMatVar(matvar_t* pVar) : m_pVar(pVar) {}
    ~CMatVar()
    {
        if (m_pVar != nullptr) {
            Mat_VarFree(m_pVar);
        }
    }
    CMatVar(const CMatVar&) = delete;
    CMatVar& operator=(const CMatVar&) = delete;
    matvar_t* Get() const { return m_pVar; }

private:
    matvar_t* m_pVar;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Texts longer than this are not a model type or a letter order; they are never read into memory.
constexpr size_t kMaxTextLength = 4096;

std::string DimsText(const matvar_t* pVar)
{
    std::string str;
    for (int i = 0; i < pVar->rank; ++i) {
        if (i > 0) {
            str += " x ";
        }
        AppendInt(str, static_cast<long long>(pVar->dims[i]));
    }
    return str;
}

// The number of elements when the variable is a vector (every dimension but one is 1), else -1.
long long VectorLength(const matvar_t* pVar)
{
    if (pVar->rank < 1 || pVar->dims == nullptr) {
        return -1;
    }
    long long iLength = 1;
    int iLongDims = 0;
    for (int i = 0; i < pVar->rank; ++i) {
        if (pVar->dims[i] != 1) {
            ++iLongDims;
            iLength = static_cast<long long>(pVar->dims[i]);
        }
    }
    return iLongDims <= 1 ? iLength : -1;
}

bool IsRealNumericClass(const matvar_t* pVar)
{
    if (pVar->isComplex) {
        return false;
    }
    switch (pVar->class_type) {
    case MAT_C_DOUBLE:
    case MAT_C_SINGLE:
    case MAT_C_INT8:
    case MAT_C_UINT8:
    case MAT_C_INT16:
    case MAT_C_UINT16:
    case MAT_C_INT32:
    case MAT_C_UINT32:
    case MAT_C_INT64:
    case MAT_C_UINT64:
        return true;
    default:
        return false;
    }
}

template <typename T> void CopyAsDouble(const void* pData, size_t iCount, std::vector<double>& vOut)
{
    vOut.resize(iCount);
    for (size_t i = 0; i < iCount; ++i) {
        T value;
        std::memcpy(&value, static_cast<const char*>(pData) + i * sizeof(T), sizeof(T));
        vOut[i] = static_cast<double>(value);
    }
}

// Bytes of one element of a class once matio has read the data (it converts to the class type).
size_t ClassElementSize(matio_classes classType)
{
    switch (classType) {
    case MAT_C_DOUBLE:
        return sizeof(double);
    case MAT_C_SINGLE:
        return sizeof(float);
    case MAT_C_INT8:
    case MAT_C_UINT8:
        return 1;
    case MAT_C_INT16:
    case MAT_C_UINT16:
        return 2;
    case MAT_C_INT32:
    case MAT_C_UINT32:
        return 4;
    case MAT_C_INT64:
    case MAT_C_UINT64:
        return 8;
    default:
        return 0;
    }
}

bool ConvertNumbers(const matvar_t* pVar, size_t iCount, std::vector<double>& vOut)
{
    const size_t iElementSize = ClassElementSize(pVar->class_type);
    if (pVar->data == nullptr || iElementSize == 0 || pVar->nbytes < iCount * iElementSize) {
        return false;
    }
    switch (pVar->class_type) {
    case MAT_C_DOUBLE:
        CopyAsDouble<double>(pVar->data, iCount, vOut);
        break;
    case MAT_C_SINGLE:
        CopyAsDouble<float>(pVar->data, iCount, vOut);
        break;
    case MAT_C_INT8:
        CopyAsDouble<std::int8_t>(pVar->data, iCount, vOut);
        break;
    case MAT_C_UINT8:
        CopyAsDouble<std::uint8_t>(pVar->data, iCount, vOut);
        break;
    case MAT_C_INT16:
        CopyAsDouble<std::int16_t>(pVar->data, iCount, vOut);
        break;
    case MAT_C_UINT16:
        CopyAsDouble<std::uint16_t>(pVar->data, iCount, vOut);
        break;
    case MAT_C_INT32:
        CopyAsDouble<std::int32_t>(pVar->data, iCount, vOut);
        break;
    case MAT_C_UINT32:
        CopyAsDouble<std::uint32_t>(pVar->data, iCount, vOut);
        break;
    case MAT_C_INT64:
        CopyAsDouble<std::int64_t>(pVar->data, iCount, vOut);
        break;
    case MAT_C_UINT64:
        CopyAsDouble<std::uint64_t>(pVar->data, iCount, vOut);
        break;
    default:
        return false;
    }
    return true;
}

// A model file that cannot be used: the reason names the file and, where one is at fault, the variable.
[[noreturn]] void RefuseModel(const std::string& strReason)
{
    throw CError::ToolInput(strReason);
}

class CModelReader {
public:
    CModelReader(mat_t* pMat, const std::string& strPath) : m_pMat(pMat), m_strPath(strPath) {}

    // A real numeric vector of exactly iCount elements. bRequired false: absence is no error, and the
    // answer is whether it was there.
    bool ReadNumbers(const char* pName, size_t iCount, bool bRequired, std::vector<double>& vValues)
    {
        CMatVar info(ORVAN_MATIO(Mat_VarReadInfo(m_pMat, pName)));
        if (info.Get() == nullptr) {
            if (bRequired) {
                RefuseModel(m_strPath + " holds no variable " + pName);
            }
            return false;
        }
        if (!IsRealNumericClass(info.Get())) {
            RefuseModel("the variable " + std::string(pName) + " of " + m_strPath + " is not a real numeric matrix");
        }
        if (VectorLength(info.Get()) != static_cast<long long>(iCount)) {
            RefuseModel("the variable " + std::string(pName) + " of " + m_strPath + " is " + DimsText(info.Get()) +
                        ", not " + (iCount == 1 ? std::string("1 x 1") : "1 x " + std::to_string(iCount)));
        }
        CMatVar var(ORVAN_MATIO(Mat_VarRead(m_pMat, pName)));
        if (var.Get() == nullptr || var.Get()->class_type != info.Get()->class_type ||
            !ConvertNumbers(var.Get(), iCount, vValues)) {
            RefuseModel("the variable " + std::string(pName) + " of " + m_strPath + " cannot be read" + MatioDetail());
        }
        return true;
    }

    // NaN for an optional variable the file does not hold.
    double ReadScalar(const char* pName, bool bRequired)
    {
        std::vector<double> vValues;
        return ReadNumbers(pName, 1, bRequired, vValues) ? vValues[0] : kNaN;
    }

    // A character vector; characters outside ASCII become '?' (they match no expected text anyway).
    std::string ReadText(const char* pName)
    {
        CMatVar info(ORVAN_MATIO(Mat_VarReadInfo(m_pMat, pName)));
        if (info.Get() == nullptr) {
            RefuseModel(m_strPath + " holds no variable " + pName);
        }
        const long long iLength = VectorLength(info.Get());
        if (info.Get()->class_type != MAT_C_CHAR || iLength < 0 || iLength > static_cast<long long>(kMaxTextLength)) {
            RefuseModel("the variable " + std::string(pName) + " of " + m_strPath + " is not a text");
        }
        CMatVar var(ORVAN_MATIO(Mat_VarRead(m_pMat, pName)));
        const matvar_t* pVar = var.Get();
        if (pVar == nullptr || pVar->class_type != MAT_C_CHAR || (iLength > 0 && pVar->data == nullptr)) {
            RefuseModel("the variable " + std::string(pName) + " of " + m_strPath + " cannot be read" + MatioDetail());
        }
        size_t iUnit = 1;
        switch (pVar->data_type) {
        case MAT_T_UINT16:
        case MAT_T_INT16:
        case MAT_T_UTF16:
            iUnit = 2;
            break;
        case MAT_T_UINT32:
        case MAT_T_INT32:
        case MAT_T_UTF32:
            iUnit = 4;
            break;
        default:
            iUnit = 1;
            break;
        }
        const size_t iUnits = std::min(static_cast<size_t>(iLength), pVar->nbytes / iUnit);
        std::string strText;
        for (size_t i = 0; i < iUnits; ++i) {
            std::uint32_t iCode = 0;
            const unsigned char* p = static_cast<const unsigned char*>(pVar->data) + i * iUnit;
            if (iUnit == 1) {
                iCode = p[0];
            } else if (iUnit == 2) {
                std::uint16_t i16;
                std::memcpy(&i16, p, 2);
                iCode = i16;
            } else {
                std::memcpy(&iCode, p, 4);
            }
            strText.push_back(iCode < 128 ? static_cast<char>(iCode) : '?');
        }
        return strText;
    }

private:
    std::string MatioDetail() const { return g_strMatioMessage.empty() ? std::string() : " (" + g_strMatioMessage + ")"; }

    mat_t* m_pMat;
    std::string m_strPath;
};

// What matio writes for a model, in this machine's byte order: the 128-byte header, then one
// uncompressed matrix element per variable, each a multiple of 8 bytes long, the last one ending at
// the end of the file. matio does not check each of its writes: a padding byte that was never
// written leaves a file that still loads but is not the file that should have been written.
bool WrittenLayoutIsWhole(const std::string& strPath)
{
    std::ifstream ifs(strPath, std::ios::binary);
    const std::string strBytes((std::istreambuf_iterator<char>(ifs)), std::istreambuf_iterator<char>());
    constexpr size_t kHeaderSize = 128;
    constexpr std::uint32_t kMatrix = 14;
    if (ifs.bad() || strBytes.size() < kHeaderSize || strBytes[126] != 'I' || strBytes[127] != 'M') {
        return false;
    }
    size_t iPos = kHeaderSize;
    while (iPos < strBytes.size()) {
        if (strBytes.size() - iPos < 8) {
            return false;
        }
        std::uint32_t iType = 0;
        std::uint32_t iBytes = 0;
        std::memcpy(&iType, strBytes.data() + iPos, 4);
        std::memcpy(&iBytes, strBytes.data() + iPos + 4, 4);
        if (iType != kMatrix || iBytes % 8 != 0 || iBytes > strBytes.size() - iPos - 8) {
            return false;
        }
        iPos += 8 + iBytes;
    }
    return iPos > kHeaderSize;
}

// matio trusts every size written in a level-5 file: a damaged size (a variable name said to be
// gigabytes long) makes it allocate and read for a long time. Before matio sees such a file, check
// that each variable, and each part of an uncompressed variable, fits inside what holds it.
// Returns false for a damaged layout; files of other levels pass unchecked.
bool Level5LayoutFits(const std::string& strBytes)
{
    constexpr size_t kHeaderSize = 128;
    if (strBytes.size() < kHeaderSize) {
        return true;
    }
    const bool bSwap = strBytes[126] == 'M' && strBytes[127] == 'I';
    if (!bSwap && !(strBytes[126] == 'I' && strBytes[127] == 'M')) {
        return true;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(strBytes.data());
    auto u32 = [&](size_t iPos) {
        std::uint32_t i = 0;
        std::memcpy(&i, p + iPos, 4);
        return bSwap ? __builtin_bswap32(i) : i;
    };
    auto u16 = [&](size_t iPos) {
        std::uint16_t i = 0;
        std::memcpy(&i, p + iPos, 2);
        return bSwap ? __builtin_bswap16(i) : i;
    };
    if (u16(124) != 0x0100) {
        return true;
    }
    constexpr std::uint32_t kMatrix = 14;
    constexpr std::uint32_t kCompressed = 15;
    const size_t iSize = strBytes.size();
    size_t iPos = kHeaderSize;
    while (iPos < iSize) {
        if (iSize - iPos < 8) {
            return false;
        }
        const std::uint32_t iType = u32(iPos);
        const size_t iBytes = u32(iPos + 4);
        if ((iType != kMatrix && iType != kCompressed) || iBytes > iSize - iPos - 8) {
            return false;
        }
        if (iType == kMatrix) {
            // The parts: array flags, dimensions, name, data; each a tag and its 8-byte padded data,
            // or a small element of 8 bytes whose length is in the upper half of the type.
            const size_t iEnd = iPos + 8 + iBytes;
            size_t iPart = iPos + 8;
            while (iPart < iEnd) {
                if (iEnd - iPart < 8) {
                    return false;
                }
                const std::uint32_t iPartType = u32(iPart);
                if ((iPartType >> 16) != 0) {
                    if ((iPartType >> 16) > 4) {
                        return false;
                    }
                    iPart += 8;
                    continue;
                }
                const size_t iPartBytes = u32(iPart + 4);
                if (iPartBytes > iEnd - iPart - 8) {
                    return false;
                }
                iPart += 8 + std::min(iEnd - iPart - 8, (iPartBytes + 7) / 8 * 8);
            }
        }
        iPos += 8 + iBytes;
    }
    return true;
}

bool WriteDoubles(mat_t* pMat, const char* pName, const double* pValues, size_t iCount)
{
    size_t aDims[2] = {1, iCount};
    // matio only reads the data while writing; DONT_COPY_DATA spares a copy.
    CMatVar var(ORVAN_MATIO(
        Mat_VarCreate(pName, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, aDims, const_cast<double*>(pValues), MAT_F_DONT_COPY_DATA)));
    return var.Get() != nullptr && Mat_VarWrite(pMat, var.Get(), MAT_COMPRESSION_NONE) == 0;
}

// Characters as 16-bit units, the form MATLAB itself writes and every reader of level-5 files knows.
bool WriteText(mat_t* pMat, const char* pName, const std::string& strText)
{
    size_t aDims[2] = {1, strText.size()};
    std::vector<std::uint16_t> vUnits(strText.begin(), strText.end());
    CMatVar var(ORVAN_MATIO(Mat_VarCreate(pName, MAT_C_CHAR, MAT_T_UINT16, 2, aDims, vUnits.data(), MAT_F_DONT_COPY_DATA)));
    return var.Get() != nullptr && Mat_VarWrite(pMat, var.Get(), MAT_COMPRESSION_NONE) == 0;
}

bool SameDouble(double d1, double d2)
{
    return (std::isnan(d1) && std::isnan(d2)) || d1 == d2;
}

bool SameModel(const CCleavageModel& a, const CCleavageModel& b)
{
    return a.m_strModelType == b.m_strModelType && a.m_vWeights == b.m_vWeights && a.m_dBias == b.m_dBias &&
           a.m_strLetterOrder == b.m_strLetterOrder && a.m_dFeatureNum == b.m_dFeatureNum &&
           SameDouble(a.m_dCost, b.m_dCost) && SameDouble(a.m_dTrainPositives, b.m_dTrainPositives) &&
           SameDouble(a.m_dTrainNegatives, b.m_dTrainNegatives) &&
           SameDouble(a.m_dCrossValidatedAUC, b.m_dCrossValidatedAUC);
}

} // namespace

CCleavageModel::CCleavageModel()
    : m_dCost(kNaN), m_dTrainPositives(kNaN), m_dTrainNegatives(kNaN), m_dCrossValidatedAUC(kNaN)
{}

CCleavageModel ReadCleavageModel(const std::string& strPath)
{
    QuietMatio();
    std::error_code ec;
    const fs::file_status status = fs::status(strPath, ec);
    if (!fs::exists(status)) {
        RefuseModel(strPath + " does not exist");
    }
    if (fs::is_directory(status)) {
        RefuseModel(strPath + " is a directory, not a MAT-file");
    }
    // A FIFO would block the reader and a device never end: only a regular file is a model.
    if (!fs::is_regular_file(status)) {
        RefuseModel(strPath + " is not a regular file, not a MAT-file");
    }
    std::ifstream ifs(strPath, std::ios::binary);
    if (!ifs.is_open()) {
        RefuseModel("cannot open " + strPath + ": " + std::strerror(errno));
    }
    // A model file is a few kilobytes; anything this large is something else.
    constexpr std::uintmax_t kMaxFileSize = 64 << 20;
    const std::uintmax_t iFileSize = fs::file_size(strPath, ec);
    if (ec) {
        RefuseModel("cannot read " + strPath);
    }
    if (iFileSize == 0) {
        RefuseModel(strPath + " is empty, not a MAT-file");
    }
    if (iFileSize > kMaxFileSize) {
        RefuseModel(strPath + " is larger than 64 MB, too large for a cleavage model");
    }
    std::string strBytes(static_cast<size_t>(iFileSize), '\0');
    ifs.read(strBytes.data(), static_cast<std::streamsize>(iFileSize));
    if (static_cast<std::uintmax_t>(ifs.gcount()) != iFileSize) {
        RefuseModel("cannot read " + strPath);
    }
    if (!Level5LayoutFits(strBytes)) {
        RefuseModel(strPath + " is a damaged MAT-file: a variable runs past the end of what holds it");
    }

    CMatFile file(ORVAN_MATIO(Mat_Open(strPath.c_str(), MAT_ACC_RDONLY)));
    // matio takes anything it cannot place for the headerless level-4 format; a model is level 5
    // (MATLAB -v6/-v7, Octave -mat, scipy) or level 7.3 (HDF5).
    if (file.Get() == nullptr || Mat_GetVersion(file.Get()) == MAT_FT_MAT4) {
        RefuseModel(strPath + " is not a MAT-file of level 5 or later");
    }
    CModelReader reader(file.Get(), strPath);

    CCleavageModel model;
    model.m_strModelType = reader.ReadText("ModelType");
    if (model.m_strModelType != kCleavageModelType) {
        RefuseModel("the model type of " + strPath + " is \"" + model.m_strModelType + "\"; only \"" + kCleavageModelType +
                    "\" can be used");
    }
    model.m_strLetterOrder = reader.ReadText("LetterOrder");
    if (model.m_strLetterOrder != kCleavageModelLetterOrder) {
        RefuseModel("the letter order of " + strPath + " is \"" + model.m_strLetterOrder + "\", not \"" +
                    kCleavageModelLetterOrder + "\"");
    }
    model.m_dFeatureNum = reader.ReadScalar("FeatureNum", true);
    if (model.m_dFeatureNum != kCleavageModelFeatureNum) {
        RefuseModel("the variable FeatureNum of " + strPath + " is " + FormatDouble(model.m_dFeatureNum) + ", not " +
                    std::to_string(kCleavageModelFeatureNum));
    }
    reader.ReadNumbers("Weights", kCleavageModelFeatureNum, true, model.m_vWeights);
    for (size_t i = 0; i < model.m_vWeights.size(); ++i) {
        if (!std::isfinite(model.m_vWeights[i])) {
            RefuseModel("Weights(" + std::to_string(i + 1) + ") of " + strPath + " is " + FormatDouble(model.m_vWeights[i]) +
                        ", not a finite number");
        }
    }
    model.m_dBias = reader.ReadScalar("Bias", true);
    if (!std::isfinite(model.m_dBias)) {
        RefuseModel("the variable Bias of " + strPath + " is " + FormatDouble(model.m_dBias) + ", not a finite number");
    }
    model.m_dCost = reader.ReadScalar("Cost", false);
    model.m_dTrainPositives = reader.ReadScalar("TrainPositives", false);
    model.m_dTrainNegatives = reader.ReadScalar("TrainNegatives", false);
    model.m_dCrossValidatedAUC = reader.ReadScalar("CrossValidatedAUC", false);
    return model;
}

namespace {

// matio does not check every write: the file read back, which also proves it loads, must be the model.
bool ReadsBackAs(const std::string& strPath, const CCleavageModel& model)
{
    try {
        return WrittenLayoutIsWhole(strPath) && SameModel(model, ReadCleavageModel(strPath));
    } catch (const CError&) {
        return false;
    }
}

void WriteModelVariables(const std::string& strPath, const CCleavageModel& model)
{
    if (model.m_vWeights.size() != static_cast<size_t>(kCleavageModelFeatureNum)) {
        RefuseModel("the model has " + std::to_string(model.m_vWeights.size()) + " weights, not " +
                    std::to_string(kCleavageModelFeatureNum));
    }
    for (double dWeight : model.m_vWeights) {
        if (!std::isfinite(dWeight)) {
            RefuseModel("the model holds a weight that is not a finite number");
        }
    }
    if (!std::isfinite(model.m_dBias)) {
        RefuseModel("the model's bias is not a finite number");
    }
    // Written beside the target and renamed over it at the end, so that a failed write never
    // destroys a model that was there before.
    const std::string strTemporary = strPath + ".part";
    CMatFile file(ORVAN_MATIO(Mat_CreateVer(strTemporary.c_str(), nullptr, MAT_FT_MAT5)));
    if (file.Get() == nullptr) {
        RefuseModel("cannot create " + strTemporary);
    }
    bool bWritten = WriteText(file.Get(), "ModelType", model.m_strModelType) &&
                    WriteDoubles(file.Get(), "Weights", model.m_vWeights.data(), model.m_vWeights.size()) &&
                    WriteDoubles(file.Get(), "Bias", &model.m_dBias, 1) &&
                    WriteText(file.Get(), "LetterOrder", model.m_strLetterOrder) &&
                    WriteDoubles(file.Get(), "FeatureNum", &model.m_dFeatureNum, 1) &&
                    WriteDoubles(file.Get(), "Cost", &model.m_dCost, 1) &&
                    WriteDoubles(file.Get(), "TrainPositives", &model.m_dTrainPositives, 1) &&
                    WriteDoubles(file.Get(), "TrainNegatives", &model.m_dTrainNegatives, 1) &&
                    WriteDoubles(file.Get(), "CrossValidatedAUC", &model.m_dCrossValidatedAUC, 1);
    bWritten = file.Close() == 0 && bWritten && ReadsBackAs(strTemporary, model);
    std::error_code ec;
    if (bWritten) {
        fs::rename(strTemporary, strPath, ec);
        if (!ec) {
            return;
        }
    }
    fs::remove(strTemporary, ec);
    RefuseModel("cannot write " + strPath);
}

} // namespace

void WriteCleavageModel(const std::string& strPath, const CCleavageModel& model)
{
    QuietMatio();
    try {
        WriteModelVariables(strPath, model);
    } catch (const std::bad_alloc&) {
        // Out of memory while the model was being written: its temporary file goes before the
        // frame of the program reports the end.
        std::error_code ec;
        fs::remove(strPath + ".part", ec);
        throw;
    }
}
