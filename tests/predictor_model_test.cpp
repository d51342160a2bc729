// The model file CleavageModel.mat: what is written is read back unchanged, files made by other
// MAT-file writers are read, and every damaged or unsuitable file is refused with a reason.
#include <gtest/gtest.h>
#include <matio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "results/CleavageModelFile.h"
#include "common/Error.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {

// Gives nearly all tests here their reference model. The loop indexes m_vWeights without resizing
// it, so a default CCleavageModel has to come with all its weights in place. The model type,
// letter order and feature number keep their defaults, which the round-trip test then expects to
// read back.
CCleavageModel SampleModel()
{
    CCleavageModel model;
    for (int i = 0; i < kCleavageModelFeatureNum; ++i) {
        // Values that no short decimal form carries exactly, to catch any rounding on the way.
        model.m_vWeights[i] = (i - 84) / 7.0 + 1e-13 * i;
    }
    // Negative zero compares equal to 0.0, so a lost sign shows only in a comparison of the bytes.
    model.m_vWeights[5] = -0.0;
    // The smallest positive double, a subnormal: any flush to zero or detour through a shorter
    // format loses it.
    model.m_vWeights[6] = 4.9e-324;
    model.m_dBias = -1.0 / 3.0;
    model.m_dCost = 0.25;
    model.m_dTrainPositives = 1234;
    model.m_dTrainNegatives = 567;
    model.m_dCrossValidatedAUC = 0.8765432109876;
    return model;
}

// Writes a MAT-file variable by variable with matio itself, the way another program would.
class CMatWriter {
public:
    // A null header text leaves matio to write its own. The file exists from here on, but is
    // complete only once the destructor has closed it.
    explicit CMatWriter(const std::string& strPath, mat_ft version = MAT_FT_MAT5)
        : m_pMat(Mat_CreateVer(strPath.c_str(), nullptr, version))
    {}
    // Closing finishes the file, so a writer must go out of scope before its file is read. The
    // callbacks take the writer by reference because a copy would close the same handle a second
    // time.
    ~CMatWriter() { Mat_Close(m_pMat); }

    // T has to be the C++ type that classType and dataType describe, and iRows * iCols the size of
    // vValues, because matio takes the extent of the buffer from these arguments alone. With
    // bComplex every value gets the imaginary part 1.
    template <typename T>
    void Numbers(const char* pName, matio_classes classType, matio_types dataType, size_t iRows, size_t iCols,
                 const std::vector<T>& vValues, bool bComplex = false)
    {
        size_t aDims[2] = {iRows, iCols};
        std::vector<T> vCopy = vValues;
        std::vector<T> vImaginary(vValues.size(), T(1));
        // For a complex variable matio expects a pointer to this pair of pointers, not to the
        // values. Its members are not const, hence the copy of vValues.
        mat_complex_split_t complexData{vCopy.data(), vImaginary.data()};
        void* pData = bComplex ? static_cast<void*>(&complexData) : static_cast<void*>(vCopy.data());
        // MAT_F_DONT_COPY_DATA makes the variable borrow the local buffers. They must live until
        // Mat_VarFree, which then leaves them alone.
        matvar_t* pVar = Mat_VarCreate(pName, classType, dataType, 2, aDims, pData,
                                       MAT_F_DONT_COPY_DATA | (bComplex ? MAT_F_COMPLEX : 0));
        // A failed ASSERT returns from this method only, which is why it must return void; the
        // test is marked as failed but its caller goes on.
        ASSERT_NE(pVar, nullptr);
        ASSERT_EQ(Mat_VarWrite(m_pMat, pVar, MAT_COMPRESSION_NONE), 0);
        Mat_VarFree(pVar);
    }
    void Doubles(const char* pName, size_t iRows, size_t iCols, const std::vector<double>& vValues)
    {
        Numbers(pName, MAT_C_DOUBLE, MAT_T_DOUBLE, iRows, iCols, vValues);
    }
    // Writes a single row of characters, one column per byte, which fits the ASCII texts used
    // here. Unlike Numbers it compresses, so a file from this writer mixes compressed and plain
    // variables.
    void Text(const char* pName, const std::string& strText)
    {
        size_t aDims[2] = {1, strText.size()};
        std::string strCopy = strText;
        matvar_t* pVar = Mat_VarCreate(pName, MAT_C_CHAR, MAT_T_UTF8, 2, aDims, strCopy.data(), MAT_F_DONT_COPY_DATA);
        ASSERT_NE(pVar, nullptr);
        ASSERT_EQ(Mat_VarWrite(m_pMat, pVar, MAT_COMPRESSION_ZLIB), 0);
        Mat_VarFree(pVar);
    }

private:
    mat_t* m_pMat;
};

// A model file whose variables are the valid ones unless fnReplace writes a variable itself (returns
// true) or leaves it out.
void WriteModelVariables(const std::string& strPath, const std::function<bool(CMatWriter&, const std::string&)>& fnReplace,
                         mat_ft version = MAT_FT_MAT5)
{
    // Only the five required variables are written below. The cost, the training counts and the
    // AUC of the sample never reach the file, so a reader has to cope without them.
    const CCleavageModel model = SampleModel();
    CMatWriter writer(strPath, version);
    // Offers each name to fnReplace first and writes the valid variable only if that returns
    // false. A callback that returns true has taken over the name, whether it wrote anything or
    // not.
    auto put = [&](const std::string& strName, const std::function<void()>& fnValid) {
        if (!fnReplace(writer, strName)) {
            fnValid();
        }
    };
    put("ModelType", [&] { writer.Text("ModelType", "logistic"); });
    put("Weights", [&] { writer.Doubles("Weights", 1, 168, model.m_vWeights); });
    put("Bias", [&] { writer.Doubles("Bias", 1, 1, {model.m_dBias}); });
    put("LetterOrder", [&] { writer.Text("LetterOrder", "ANKDCQEGIRLMFPSTWYVHZ"); });
    // 168 is 8 blocks of 21 letters, the length of the LetterOrder text above.
    put("FeatureNum", [&] { writer.Doubles("FeatureNum", 1, 1, {168.0}); });
}

// The model itself is dropped; only the text of the refusal matters to the callers.
std::string ReadReason(const std::string& strPath)
{
    return ThrownReason([&] { ReadCleavageModel(strPath); });
}

} // namespace

TEST(CleavageModelFile, WrittenModelReadsBackBitForBit)
{
    CTempDir dir;
    const std::string strPath = dir.File("CleavageModel.mat");
    const CCleavageModel written = SampleModel();
    ASSERT_NO_THROW(WriteCleavageModel(strPath, written));
    // The model is first written under the name with .part appended, as the failed write into a
    // missing directory shows further down. Nothing of that file may be left after a success.
    EXPECT_FALSE(std::filesystem::exists(strPath + ".part"));

    // Declared outside the macro, which runs its statement in a block of its own.
    CCleavageModel read;
    read.m_vWeights.assign(168, 99.0);
    ASSERT_NO_THROW(read = ReadCleavageModel(strPath));
    EXPECT_EQ(read.m_strModelType, "logistic");
    EXPECT_EQ(read.m_strLetterOrder, "ANKDCQEGIRLMFPSTWYVHZ");
    EXPECT_EQ(read.m_dFeatureNum, 168.0);
    ASSERT_EQ(read.m_vWeights.size(), 168u);
    for (int i = 0; i < 168; ++i) {
        // Comparing bytes tells -0.0 (weight 5) from 0.0, which EXPECT_EQ would take as equal.
        EXPECT_EQ(std::memcmp(&read.m_vWeights[i], &written.m_vWeights[i], sizeof(double)), 0) << "weight " << i;
    }
    EXPECT_EQ(read.m_dBias, written.m_dBias);
    EXPECT_EQ(read.m_dCost, 0.25);
    EXPECT_EQ(read.m_dTrainPositives, 1234.0);
    EXPECT_EQ(read.m_dTrainNegatives, 567.0);
    EXPECT_EQ(read.m_dCrossValidatedAUC, written.m_dCrossValidatedAUC);
}

TEST(CleavageModelFile, ModelWithoutTrainingFactsRoundTripsAsNaN)
{
    CTempDir dir;
    const std::string strPath = dir.File("m.mat");
    CCleavageModel model = SampleModel();
    // NaN stands for a training fact that is not known. It is allowed in these fields, while a
    // weight or bias that is not finite is refused.
    model.m_dCrossValidatedAUC = std::numeric_limits<double>::quiet_NaN();
    model.m_dCost = std::numeric_limits<double>::quiet_NaN();
    ASSERT_NO_THROW(WriteCleavageModel(strPath, model));
    CCleavageModel read;
    ASSERT_NO_THROW(read = ReadCleavageModel(strPath));
    EXPECT_TRUE(std::isnan(read.m_dCrossValidatedAUC));
    EXPECT_TRUE(std::isnan(read.m_dCost));
}

TEST(CleavageModelFile, ModelsOfOtherWritersAreRead)
{
    // Only the five required variables; a column of weights; single-precision weights; an integer
    // FeatureNum (what scipy writes for a Python int); compressed text in UTF-8.
    CTempDir dir;
    const CCleavageModel model = SampleModel();
    struct Case {
        const char* pName;
        std::function<bool(CMatWriter&, const std::string&)> fnReplace;
        bool bSingle;
        mat_ft version = MAT_FT_MAT5;
    };
    // Cases without a fourth value keep the default version, MAT-file level 5; only "hdf5" asks
    // for 7.3.
    const Case aCases[] = {
        {"minimal", [](CMatWriter&, const std::string&) { return false; }, false},
        {"hdf5", [](CMatWriter&, const std::string&) { return false; }, false, MAT_FT_MAT73},
        {"column",
         [&](CMatWriter& w, const std::string& s) {
             if (s != "Weights")
                 return false;
             // A single column holds its 168 values in the same order as a single row, so the same
             // vector serves and the weights must come back in the same places.
             w.Doubles("Weights", 168, 1, model.m_vWeights);
             return true;
         },
         false},
        {"single",
         [&](CMatWriter& w, const std::string& s) {
             if (s != "Weights")
                 return false;
             std::vector<float> v(model.m_vWeights.begin(), model.m_vWeights.end());
             w.Numbers("Weights", MAT_C_SINGLE, MAT_T_SINGLE, 1, 168, v);
             return true;
         },
         true},
        {"int64",
         [&](CMatWriter& w, const std::string& s) {
             if (s != "FeatureNum")
                 return false;
             // The braces make a list of one element, 168; parentheses would make 168 zeros.
             w.Numbers("FeatureNum", MAT_C_INT64, MAT_T_INT64, 1, 1, std::vector<std::int64_t>{168});
             return true;
         },
         false},
    };
    for (const Case& c : aCases) {
        const std::string strPath = dir.File(std::string(c.pName) + ".mat");
        // The writer lives inside this call, so the file is closed before it is read.
        WriteModelVariables(strPath, c.fnReplace, c.version);
        CCleavageModel read;
        ASSERT_NO_THROW(read = ReadCleavageModel(strPath)) << c.pName;
        for (int i = 0; i < 168; ++i) {
            // Single-precision weights must come back as exactly the nearest float, with no
            // tolerance. Weight 6, 4.9e-324, is far below the range of a float and is expected as
            // 0.
            const double dExpected =
                c.bSingle ? static_cast<double>(static_cast<float>(model.m_vWeights[i])) : model.m_vWeights[i];
            ASSERT_EQ(read.m_vWeights[i], dExpected) << c.pName << " weight " << i;
        }
        EXPECT_EQ(read.m_dBias, model.m_dBias) << c.pName;
        // A variable that is absent from the file reads as NaN, not as 0, which could pass for a
        // real value.
        EXPECT_TRUE(std::isnan(read.m_dCost)) << c.pName;
        EXPECT_TRUE(std::isnan(read.m_dCrossValidatedAUC)) << c.pName;
    }
}

TEST(CleavageModelFile, UnusableFilesAreRefusedWithAReason)
{
    CTempDir dir;
    const std::vector<double> vGood(168, 0.5);
    // Builds an fnReplace that takes over one variable and leaves the others valid, so the reason
    // read back can come only from that one. A null fnWrite writes nothing but still claims the
    // name, which leaves the variable out of the file.
    auto with = [&](const char* pVariable, std::function<void(CMatWriter&)> fnWrite) {
        // Captured by value, since the returned lambda outlives this call.
        return [pVariable, fnWrite](CMatWriter& w, const std::string& s) {
            if (s != pVariable)
                return false;
            if (fnWrite)
                fnWrite(w);
            return true;
        };
    };
    struct Case {
        const char* pName;
        std::function<bool(CMatWriter&, const std::string&)> fnReplace;
        std::string strReason; // expected text after the file path, or the whole reason
    };
    std::vector<double> vInf = vGood;
    // Reasons count elements from 1 as MATLAB does: index 4 here is reported as Weights(5), and
    // index 167 below as Weights(168).
    vInf[4] = std::numeric_limits<double>::infinity();
    std::vector<double> vNaN = vGood;
    vNaN[167] = std::numeric_limits<double>::quiet_NaN();
    // The shape is checked apart from the number of values: 2 x 84 also holds 168 and is still
    // refused. "textweights" and "complex" have the right shape and fail on their kind alone.
    const Case aCases[] = {
        {"noweights", with("Weights", nullptr), "@ holds no variable Weights"},
        {"nobias", with("Bias", nullptr), "@ holds no variable Bias"},
        {"notype", with("ModelType", nullptr), "@ holds no variable ModelType"},
        {"noletters", with("LetterOrder", nullptr), "@ holds no variable LetterOrder"},
        {"nofeaturenum", with("FeatureNum", nullptr), "@ holds no variable FeatureNum"},
        {"short", with("Weights", [&](CMatWriter& w) { w.Doubles("Weights", 1, 167, std::vector<double>(167, 0.5)); }),
         "the variable Weights of @ is 1 x 167, not 1 x 168"},
        {"matrix", with("Weights", [&](CMatWriter& w) { w.Doubles("Weights", 2, 84, vGood); }),
         "the variable Weights of @ is 2 x 84, not 1 x 168"},
        {"twobias",
         with("Bias",
              [&](CMatWriter& w) {
                  w.Doubles("Bias", 1, 2, {1.0, 2.0});
              }),
         "the variable Bias of @ is 1 x 2, not 1 x 1"},
        {"inf", with("Weights", [&](CMatWriter& w) { w.Doubles("Weights", 1, 168, vInf); }),
         "Weights(5) of @ is inf, not a finite number"},
        {"nan", with("Weights", [&](CMatWriter& w) { w.Doubles("Weights", 1, 168, vNaN); }),
         "Weights(168) of @ is nan, not a finite number"},
        {"nanbias", with("Bias", [&](CMatWriter& w) { w.Doubles("Bias", 1, 1, {std::nan("")}); }),
         "the variable Bias of @ is nan, not a finite number"},
        {"textweights", with("Weights", [&](CMatWriter& w) { w.Text("Weights", std::string(168, 'a')); }),
         "the variable Weights of @ is not a real numeric matrix"},
        {"complex",
         with("Weights", [&](CMatWriter& w) { w.Numbers("Weights", MAT_C_DOUBLE, MAT_T_DOUBLE, 1, 168, vGood, true); }),
         "the variable Weights of @ is not a real numeric matrix"},
        {"numbertype", with("ModelType", [&](CMatWriter& w) { w.Doubles("ModelType", 1, 1, {1.0}); }),
         "the variable ModelType of @ is not a text"},
        {"svm", with("ModelType", [&](CMatWriter& w) { w.Text("ModelType", "svm"); }),
         "the model type of @ is \"svm\"; only \"logistic\" can be used"},
        {"order", with("LetterOrder", [&](CMatWriter& w) { w.Text("LetterOrder", "ACDEFGHIKLMNPQRSTVWYZ"); }),
         "the letter order of @ is \"ACDEFGHIKLMNPQRSTVWYZ\", not \"ANKDCQEGIRLMFPSTWYVHZ\""},
        {"features", with("FeatureNum", [&](CMatWriter& w) { w.Doubles("FeatureNum", 1, 1, {160.0}); }),
         "the variable FeatureNum of @ is 160, not 168"},
        {"badauc",
         with("FeatureNum",
              [&](CMatWriter& w) {
                  // The callback has claimed FeatureNum, so it must write the valid value itself
                  // before adding the bad variable. An optional variable may be absent, but if
                  // present it has to be well formed.
                  w.Doubles("FeatureNum", 1, 1, {168.0});
                  w.Text("CrossValidatedAUC", "high");
              }),
         "the variable CrossValidatedAUC of @ is not a real numeric matrix"},
    };
    for (const Case& c : aCases) {
        const std::string strPath = dir.File(std::string(c.pName) + ".mat");
        WriteModelVariables(strPath, c.fnReplace);
        std::string strExpected = c.strReason;
        // Puts the path in place of the single @ in each reason. A reason without one would make
        // replace throw std::out_of_range.
        strExpected.replace(strExpected.find('@'), 1, strPath);
        EXPECT_EQ(ReadReason(strPath), strExpected) << c.pName;
    }
}

TEST(CleavageModelFile, FilesThatAreNoModelFileAtAll)
{
    CTempDir dir;
    EXPECT_EQ(ReadReason(dir.File("absent.mat")), dir.File("absent.mat") + " does not exist");
    WriteFile(dir.File("empty.mat"), "");
    // An empty file and a directory get reasons of their own rather than the general one for
    // foreign content.
    EXPECT_EQ(ReadReason(dir.File("empty.mat")), dir.File("empty.mat") + " is empty, not a MAT-file");
    WriteFile(dir.File("text.mat"), "ModelType = logistic\nWeights = 1 2 3\n");
    EXPECT_EQ(ReadReason(dir.File("text.mat")), dir.File("text.mat") + " is not a MAT-file of level 5 or later");
    EXPECT_EQ(ReadReason(dir.Str()), dir.Str() + " is a directory, not a MAT-file");
    {
        // A real MAT-file of level 4 cannot hold the text variables of a model.
        CMatWriter writer(dir.File("v4.mat"), MAT_FT_MAT4);
        // The enclosing block ends the writer's life, so the file is closed before ReadReason
        // opens it.
        writer.Doubles("Weights", 1, 168, std::vector<double>(168, 0.0));
    }
    EXPECT_EQ(ReadReason(dir.File("v4.mat")), dir.File("v4.mat") + " is not a MAT-file of level 5 or later");

    // The name of a variable said to be gigabytes long: refused at once, before any reading of it.
    ASSERT_NO_THROW(WriteCleavageModel(dir.File("good.mat"), SampleModel()));
    std::string strBytes = ReadFile(dir.File("good.mat"));
    // The name can be found in the raw bytes only if this variable is stored uncompressed; the
    // assertion below guards that.
    const size_t iName = strBytes.find("TrainPositives");
    ASSERT_NE(iName, std::string::npos);
    // In level 5 the four bytes before a long name hold its length, lowest byte first on a
    // little-endian machine: 14 for TrainPositives.
    ASSERT_EQ(strBytes[iName - 4], 14);
    // Changes the highest byte of that length, turning 14 into 0xA500000E, about 2.77 billion
    // bytes.
    strBytes[iName - 1] = static_cast<char>(0xA5);
    WriteFile(dir.File("longname.mat"), strBytes);
    EXPECT_EQ(ReadReason(dir.File("longname.mat")),
              dir.File("longname.mat") + " is a damaged MAT-file: a variable runs past the end of what holds it");
}

TEST(CleavageModelFile, DamagedFilesNeverCrashOrLoadNonsense)
{
    // Every truncation and a corrupted byte at every position of a valid file: the reader either
    // refuses the file or returns a model that passes every check.
    CTempDir dir;
    const std::string strGood = dir.File("good.mat");
    ASSERT_NO_THROW(WriteCleavageModel(strGood, SampleModel()));
    const std::string strBytes = ReadFile(strGood);
    // The header takes 128 bytes and 168 plain doubles take 1344, so a valid file is about this
    // long at least. Without this check, the loops below could pass after trying next to nothing.
    ASSERT_GT(strBytes.size(), 1500u);
    int iFile = 0;
    auto check = [&](const std::string& strContent, const std::string& strWhat) {
        // A fresh name each time: rewriting one file in place makes the file system flush it.
        const std::string strDamaged = dir.File("damaged" + std::to_string(iFile++) + ".mat");
        WriteFile(strDamaged, strContent);
        // A destructor deletes the file on each way out, including the early return of a failed
        // ASSERT, so the damaged files do not pile up.
        struct CRemove {
            std::string m_str;
            ~CRemove() { std::filesystem::remove(m_str); }
        } remove{strDamaged};
        CCleavageModel model;
        std::string strWhy;
        bool bRead = false;
        // Only CError counts as a refusal. Any other exception leaves the lambda and fails the
        // test.
        try {
            model = ReadCleavageModel(strDamaged);
            bRead = true;
        } catch (const CError& error) {
            strWhy = error.what();
        }
        // Damage can go unnoticed, for instance a flipped bit in the fraction of a weight, so the
        // values are not compared with the sample; they only have to meet the reader's own rules.
        if (bRead) {
            ASSERT_EQ(model.m_vWeights.size(), 168u) << strWhat;
            for (double d : model.m_vWeights) {
                ASSERT_TRUE(std::isfinite(d)) << strWhat;
            }
            ASSERT_TRUE(std::isfinite(model.m_dBias)) << strWhat;
            ASSERT_EQ(model.m_strModelType, "logistic") << strWhat;
        } else {
            ASSERT_FALSE(strWhy.empty()) << strWhat;
        }
    };
    // Every length inside the header and the first variable, then every fourth length; a changed
    // byte at every third position after the header text (about 1,400 files in all).
    for (size_t n = 0; n < strBytes.size(); n += n < 256 ? 1 : 4) {
        check(strBytes.substr(0, n), "truncated to " + std::to_string(n));
    }
    // The first 116 bytes are free header text. A step of 3 shares no factor with 8, so the
    // changes fall on each byte place of the eight-byte values in turn.
    for (size_t i = 116; i < strBytes.size(); i += 3) {
        std::string strCorrupt = strBytes;
        // XOR with a nonzero constant always changes the byte, for example 0x0E to 0xAB; a fixed
        // value could happen to equal the old one.
        strCorrupt[i] = static_cast<char>(strCorrupt[i] ^ 0xA5);
        check(strCorrupt, "byte " + std::to_string(i) + " changed");
    }
}

TEST(CleavageModelFile, FailedWriteKeepsTheOldModel)
{
    CTempDir dir;
    const std::string strPath = dir.File("CleavageModel.mat");
    ASSERT_NO_THROW(WriteCleavageModel(strPath, SampleModel()));
    // The bytes before the failed writes; the last line of the test compares the file with them.
    const std::string strBefore = ReadFile(strPath);

    CCleavageModel bad = SampleModel();
    // The same rule as on reading, applied before the existing file is touched.
    bad.m_vWeights[3] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ThrownReason([&] { WriteCleavageModel(strPath, bad); }),
              "the model holds a weight that is not a finite number");

    // A directory where the model should go: nothing can be renamed over it.
    std::filesystem::create_directory(dir.File("taken.mat"));
    EXPECT_EQ(ThrownReason([&] { WriteCleavageModel(dir.File("taken.mat"), SampleModel()); }),
              "cannot write " + dir.File("taken.mat"));
    // When the final rename fails, the temporary file has to be removed too.
    EXPECT_FALSE(std::filesystem::exists(dir.File("taken.mat.part")));

    // Missing directories are not created, so the write already fails at its temporary file, and
    // the reason names that one.
    EXPECT_EQ(ThrownReason([&] { WriteCleavageModel(dir.File("no/such/dir/m.mat"), SampleModel()); }),
              "cannot create " + dir.File("no/such/dir/m.mat.part"));
    EXPECT_EQ(ReadFile(strPath), strBefore);
}
