// Reading the cleavage training set: sites and labels as written, and every fault reported with the
// file and the line instead of ending the process.
#include <gtest/gtest.h>

#include <sstream>

#include "cleavage/predictor/CleavageTrainSet.h"
#include "tests/TestSupport.h"

namespace {

// One line of the training file: ones at the given value indexes, then the label field.
std::string Line(const std::vector<int>& vOnes, const std::string& strLabel)
{
    // Every value is one character and a tab, so value i starts at offset 2 * i and the label at
    // 336. The tests below edit lines by these offsets, and a change of layout here would break
    // them.
    std::vector<std::string> vValues(168, "0");
    for (int i : vOnes) {
        vValues[i] = "1";
    }
    std::string strLine;
    for (const std::string& strValue : vValues) {
        strLine += strValue + "\t";
    }
    return strLine + strLabel + "\n";
}

CCleavageTrainSet Read(const std::string& strText)
{
    std::istringstream iss(strText);
    return ReadCleavageTrainSet(iss, "train.txt");
}

} // namespace

TEST(CleavageTrainSetReader, ReadsSitesAndLabelsInFileOrder)
{
    // AAAAKAAAA as a cleavage site, ZZZMKWVTF as a likely missed one, a CRLF line, a blank line.
    const std::string strText = Line({0, 21, 42, 63, 84, 105, 126, 147}, "1") + "\n" +
                                Line({20, 41, 62, 74, 100, 123, 141, 159}, "0") + Line({}, "1").insert(168 * 2 + 1, "\r");
    CCleavageTrainSet trainSet;
    ASSERT_NO_THROW(trainSet = Read(strText));
    // The blank line after the first site adds no site. The third line has its carriage return at
    // offset 337, between label and newline, and must still read as label 1.
    ASSERT_EQ(trainSet.SiteNum(), 3u);
    EXPECT_EQ(trainSet.m_iPositiveNum, 2u);
    EXPECT_EQ(trainSet.m_iNegativeNum, 1u);
    EXPECT_EQ(trainSet.m_vLabels, (std::vector<unsigned char>{1, 0, 1}));
    // The ones of site k are m_vOnes from m_vRowStart[k] up to, but not including, m_vRowStart[k +
    // 1]. Hence one entry more than sites, and the all-zero third site shows as 16, 16.
    EXPECT_EQ(trainSet.m_vRowStart, (std::vector<size_t>{0, 8, 16, 16}));
    EXPECT_EQ(std::vector<int>(trainSet.m_vOnes.begin(), trainSet.m_vOnes.begin() + 8),
              (std::vector<int>{0, 21, 42, 63, 84, 105, 126, 147}));
    EXPECT_EQ(std::vector<int>(trainSet.m_vOnes.begin() + 8, trainSet.m_vOnes.end()),
              (std::vector<int>{20, 41, 62, 74, 100, 123, 141, 159}));
}

TEST(CleavageTrainSetReader, OtherSpellingsOfZeroAndOnePass)
{
    std::string strLine = Line({3}, "1.0");
    strLine.replace(0, 1, "0.0");                   // value 1
    // The edit before this one lengthened the line by two characters, so the one is searched for,
    // not addressed by offset. The label cannot match, as "1.0" ends in a newline and not in a
    // tab.
    strLine.replace(strLine.find("1\t"), 1, "1e0"); // value 4
    CCleavageTrainSet trainSet;
    ASSERT_NO_THROW(trainSet = Read(strLine + Line({}, "0")));
    EXPECT_EQ(trainSet.m_vOnes, (std::vector<unsigned char>{3}));
    EXPECT_EQ(trainSet.m_vLabels, (std::vector<unsigned char>{1, 0}));
}

TEST(CleavageTrainSetReader, FaultsNameTheFileAndTheLine)
{
    const std::string strGood = Line({0}, "1") + Line({1}, "0");
    std::string strTwoValues = Line({}, "1");
    strTwoValues.replace(4, 1, "2"); // value 3
    std::string strEmptyValue = Line({}, "0");
    // The tab stays, so the line still has 169 fields and the fault is the empty value, not the
    // field count.
    strEmptyValue.replace(0, 1, "");
    std::string strWord = Line({}, "0");
    strWord.replace(2 * 167, 1, "one");
    struct Case {
        std::string strText;
        std::string strError;
    };
    const Case aCases[] = {
        {"", "train.txt holds no training site"},
        {"\n\n", "train.txt holds no training site"},
        {Line({0}, "1") + Line({5}, "1"),
         "train.txt holds no site labelled 0 (likely missed site); a model needs sites of both classes"},
        {Line({0}, "0"), "train.txt holds no site labelled 1 (cleavage site); a model needs sites of both classes"},
        {strGood + Line({}, "1\t"), "line 3 of train.txt has 170 fields, not 169 (168 values and the label)"},
        {strGood + "1\t0\t1\n", "line 3 of train.txt has 3 fields, not 169 (168 values and the label)"},
        {strGood + "\n" + Line({}, "").substr(2), "line 4 of train.txt has 168 fields, not 169 (168 values and the label)"},
        {strGood + "0 0 0\n", "line 3 of train.txt has 1 fields, not 169 (168 values and the label)"},
        {strGood + strTwoValues, "line 3 of train.txt: value 3 is \"2\", not 0 or 1"},
        {strEmptyValue + strGood, "line 1 of train.txt: value 1 is \"\", not 0 or 1"},
        {strWord, "line 1 of train.txt: value 168 is \"one\", not 0 or 1"},
        {strGood + Line({}, "2"), "line 3 of train.txt: the label is \"2\", not 0 or 1"},
        {strGood + Line({}, "-1"), "line 3 of train.txt: the label is \"-1\", not 0 or 1"},
        {strGood + Line({}, "nan"), "line 3 of train.txt: the label is \"nan\", not 0 or 1"},
        {strGood + Line({}, "1 "), "line 3 of train.txt: the label is \"1 \", not 0 or 1"},
        {strGood + Line({}, std::string(100, '7')),
         "line 3 of train.txt: the label is \"" + std::string(40, '7') + "...\", not 0 or 1"},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(testsupport::ThrownReason([&] { Read(c.strText); }), c.strError);
    }
}
