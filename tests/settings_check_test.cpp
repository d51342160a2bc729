// The parameter file look-over: unknown and repeated keys, the line that stops the reading, and a
// byte-order mark before the first key.
#include <gtest/gtest.h>

#include <sstream>

#include "settings/ParameterCheck.h"
#include "settings/ParameterFile.h"

namespace {
// Runs the check over text instead of a file. The path passed in has a directory, while the
// warnings expected below start with plain "parameters.txt", so this also shows that only the file
// name is quoted.
std::vector<std::string> Check(const std::string& strText)
{
    std::istringstream is(strText);
    return CheckParameterStream(is, "dir/parameters.txt");
}
} // namespace

TEST(ParameterCheck, NearestKnownKeyOfCommonSlips)
{
    // Each pair is a key as written and the key to suggest; an empty second text means that no
    // known key is near enough to offer.
    const std::pair<const char*, const char*> aCases[] = {
        {"SCThresholdDetectTrain", "SCThresholdDetecTrain"}, // the usual spelling of "Detect"
        {"RandomSeed ", "RandomSeed"},                       // a blank before the equals sign
        {"minleft", "MinLeft"},                              // case
        {"MaxMis", "MaxMiss"},
        {"OrvanResultsPath", "OrvanResultPath"},
        {"Colour", ""}, // nothing close
        {"Threads", ""},
    };
    for (const auto& [strKey, strExpected] : aCases) {
        EXPECT_EQ(NearestParameterKey(strKey), strExpected) << strKey;
    }
}

TEST(ParameterCheck, WarnsOfUnknownAndRepeatedKeysWithTheirLines)
{
    const std::vector<std::string> vWarnings = Check("MinLeft=\"2\"\n"
                                                     "\n"
                                                     "SCThresholdDetectTrain=\"3\"  remark\n"
                                                     "MinLeft=\"5\"\n"
                                                     "Colour=\"red\"\n");
    // ASSERT ends the test here on a wrong count, as the indexing below would otherwise run past
    // the vector.
    ASSERT_EQ(vWarnings.size(), 3u);
    EXPECT_EQ(vWarnings[0], "Warning:\tparameters.txt line 3: unknown key \"SCThresholdDetectTrain\" is ignored; "
                            "did you mean SCThresholdDetecTrain?\n");
    EXPECT_EQ(vWarnings[1], "Warning:\tparameters.txt line 4: MinLeft is given again; the value of line 1 is used.\n");
    EXPECT_EQ(vWarnings[2], "Warning:\tparameters.txt line 5: unknown key \"Colour\" is ignored\n");
}

TEST(ParameterCheck, NamesTheLineThatStopsTheReading)
{
    const std::vector<std::string> vWarnings = Check("MinLeft=\"2\"\n"
                                                     "# thresholds\n"
                                                     "Colour=\"red\"\n");
    ASSERT_EQ(vWarnings.size(), 1u) << "nothing after the stop is looked at";
    EXPECT_EQ(vWarnings[0], "Warning:\tparameters.txt line 2: no value in double quotes, so the reading of the "
                            "parameter file stops here; keys on later lines are not read.\n");
}

TEST(ParameterCheck, AByteOrderMarkIsNotPartOfTheFirstKey)
{
    // A hex escape takes in every hex digit that follows. "O" is none, so \xBF ends there; a key
    // starting with A to F would need a split literal.
    const std::string strText = "\xEF\xBB\xBFOrvanResultPath=\"out\"\n";
    EXPECT_TRUE(Check(strText).empty());
    std::istringstream is(strText);
    CRecordingReporter reporter;
    const CParameterMap mapParameters = ReadParameterStream(is, reporter);
    EXPECT_TRUE(reporter.Empty());
    std::string strValue;
    EXPECT_TRUE(FindParameter(mapParameters, "OrvanResultPath", strValue));
    EXPECT_EQ(strValue, "out");
    // Two bytes of a mark are text, not a mark: they stay in the key.
    std::istringstream isPartial("\xEF\xBBKey=\"v\"\n");
    // The two bytes have to be read before the third can be seen to differ, so they must be back
    // in the stream for getline.
    SkipByteOrderMark(isPartial);
    std::string strRest;
    std::getline(isPartial, strRest);
    EXPECT_EQ(strRest, "\xEF\xBBKey=\"v\"");
}
