// Reading the amino-acid index table: the bundled file, the layout rules of the reader and the
// conditions that end the run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "common/Error.h"
#include "common/RunReporter.h"
#include "tests/reference/ReferenceFeatures.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {

// The twenty letters after the two text columns stand in the order of the table's column index, so
// A is column 0, C is column 1 and Y is column 19. Expected values in the tests below are written
// in this order.
constexpr const char* kHeader = "ID\tDescription\tA\tC\tD\tE\tF\tG\tH\tI\tK\tL\tM\tN\tP\tQ\tR\tS\tT\tV\tW\tY\n";

// A calculator object is large; keep it off the stack.
std::unique_ptr<CReferenceFeatureCalculator> EmptyCalculator()
{
    // The tag argument picks the constructor that needs no index file, so a test can hand its own
    // text to ReadAAIndexStream and look at the table that results.
    return std::make_unique<CReferenceFeatureCalculator>(CReferenceFeatureCalculator::CWithoutIndexFile{});
}

// Both arrays are checked because neither is enough alone: a real zero has value 0.0 with flag 1,
// while an "NA" cell has value 0.0 with flag 0. A row whose fields are all "NA" therefore also
// counts as absent here.
bool RowIsAbsent(const CReferenceFeatureCalculator& calculator, int r)
{
    for (int a = 0; a < CReferenceFeatureCalculator::kResidueNum; ++a) {
        if (calculator.m_dAAIndex[r][a] != 0.0 || calculator.m_bAAIndexAvailable[r][a] != 0) {
            return false;
        }
    }
    return true;
}

// A data line with the given value fields after an identifier and a description.
std::string IndexLine(const std::string& strId, const std::vector<std::string>& vValues)
{
    // The tab is put before each value, so an empty string in the list becomes an empty field and
    // not a dropped one. No line end is added: callers append "\n" or "\r\n", or leave it out to
    // test an unterminated last line.
    std::string strLine = strId + "\tsome index (Author, 1999)";
    for (const std::string& strValue : vValues) {
        strLine += "\t" + strValue;
    }
    return strLine;
}

std::vector<std::string> Values(int iCount, const std::string& strValue)
{
    return std::vector<std::string>(static_cast<size_t>(iCount), strValue);
}

// Restores the working directory when it goes away.
class CWorkingDirectory {
public:
    // The old path is stored in the initializer list, before the body changes directory. If that
    // change throws, no object exists, its destructor does not run, and the directory is still the
    // old one.
    explicit CWorkingDirectory(const std::filesystem::path& path) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    // The working directory belongs to the whole process, so leaving it changed would affect the
    // tests that run afterwards.
    ~CWorkingDirectory() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

} // namespace

TEST(AAIndexFile, BundledTableFillsAllRowsWithItsMissingValuesFlagged)
{
    const std::string strPath = SourcePath("data/aaindex.ini");
    const std::string strText = ReadFile(strPath);
    // The count of "NA" fields below is taken from this text, so an empty read has to stop the
    // test here.
    ASSERT_FALSE(strText.empty());
    CConsoleLogReporter reporter;
    auto pCalculator = std::make_unique<CReferenceFeatureCalculator>(strPath, reporter);
    const CReferenceFeatureCalculator& calculator = *pCalculator;

    // The first and last data lines of the file, read by eye.
    EXPECT_EQ(calculator.m_dAAIndex[0][0], 4.35);    // ANDN920101, A
    EXPECT_EQ(calculator.m_dAAIndex[0][19], 4.6);    // Y
    // Row 543 is the last of the 544 rows, so a match here also shows that no line was skipped or
    // doubled on the way.
    EXPECT_EQ(calculator.m_dAAIndex[543][17], -3.5); // V, W, Y of the last line
    EXPECT_EQ(calculator.m_dAAIndex[543][18], -3.32);
    EXPECT_EQ(calculator.m_dAAIndex[543][19], -1.01);

    // Every cell is available except those written "NA" in the file.
    int iNAFields = 0;
    // The search moves on by one character and not by the length of the match, which is enough
    // because each match begins at its own tab.
    for (size_t iPos = strText.find("\tNA"); iPos != std::string::npos; iPos = strText.find("\tNA", iPos + 1)) {
        // A longer field that merely starts with "NA" also matches the search, so the character
        // after it decides. The end of the text is treated as a line feed, which lets an "NA" in
        // the very last field count.
        const char cNext = iPos + 3 < strText.size() ? strText[iPos + 3] : '\n';
        if (cNext == '\t' || cNext == '\n') {
            ++iNAFields;
        }
    }
    int iUnavailable = 0;
    for (int r = 0; r < CReferenceFeatureCalculator::kAAIndexNum; ++r) {
        for (int a = 0; a < CReferenceFeatureCalculator::kResidueNum; ++a) {
            if (calculator.m_bAAIndexAvailable[r][a] == 0) {
                ++iUnavailable;
                // An unavailable cell must hold 0.0 as well as flag 0, not a leftover or a marker
                // value.
                EXPECT_EQ(calculator.m_dAAIndex[r][a], 0.0);
            }
        }
    }
    // Without this check the comparison below could pass as 0 == 0 and prove nothing about missing
    // values.
    EXPECT_GT(iNAFields, 0);
    EXPECT_EQ(iUnavailable, iNAFields);
}

TEST(AAIndexFile, LayoutOfRowsAndValues)
{
    // The two vectors run in parallel and may be shorter than a row; columns past their end are
    // not compared. Rows from iRowsLoaded on must be absent, so it is the number of data lines in
    // the text and not the index of the last one.
    struct Case {
        const char* pName;
        std::string strText;
        int iRow;
        std::vector<double> vValues;       // expected values of the row, first columns
        std::vector<unsigned char> vFlags; // and their flags
        int iRowsLoaded;
    };
    const std::string strFull = IndexLine("X1", Values(20, "1.5"));
    // Only the exact field "NA" clears a flag. Text that is not a number, such as "abc", an empty
    // field or "NAN", is stored as 0.0 with flag 1 and so counts as a real zero in the means.
    // "1.5abc" keeps its leading 1.5, and "0x1A", "inf" and "nan" give 0.0, where a C99 atof would
    // accept them. In the short row, "3" and "4" fill columns 0 and 1, and columns 2 and 3 stay at
    // 0.0 with flag 0.
    const Case aCases[] = {
        {"NA is absent, 0 is a value",
         std::string(kHeader) + IndexLine("X1", {"NA", "0", "2"}) + "\n",
         0,
         {0.0, 0.0, 2.0},
         {0, 1, 1},
         1},
        {"short row leaves the rest absent",
         std::string(kHeader) + IndexLine("X1", {"3", "4"}) + "\n",
         0,
         {3.0, 4.0, 0.0, 0.0},
         {1, 1, 0, 0},
         1},
        {"last line without line feed",
         std::string(kHeader) + strFull + "\n" + IndexLine("X2", {"7", "NA"}),
         1,
         {7.0, 0.0, 0.0},
         {1, 0, 0},
         2},
        {"CRLF line ends",
         "ID\tD\tA\r\n" + IndexLine("X1", {"1", "NA"}) + "\r\n" + IndexLine("X2", {"NA", "2.25"}) + "\r\n",
         1,
         {0.0, 2.25, 0.0},
         {0, 1, 0},
         2},
        {"CR at the very end", std::string(kHeader) + IndexLine("X1", {"8", "NA"}) + "\r", 0, {8.0, 0.0}, {1, 0}, 1},
        {"numbers read as atof reads them",
         std::string(kHeader) +
             IndexLine("X1",
                       {" 1.5", "+2", "-3e2", "1.5abc", "abc", "", "0x1A", "inf", "1e", ".5", "-.25E+1", "nan", "NAN"}) +
             "\n",
         0,
         {1.5, 2.0, -300.0, 1.5, 0.0, 0.0, 0.0, 0.0, 1.0, 0.5, -2.5, 0.0, 0.0},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         1},
        {"the header is skipped whatever it holds", "1\t2\t3\t4\n" + IndexLine("X1", {"5"}) + "\n", 0, {5.0}, {1}, 1},
        {"a full row", std::string(kHeader) + strFull + "\n", 0, std::vector<double>(20, 1.5),
         std::vector<unsigned char>(20, 1), 1},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        // Each case gets a new calculator, so rows loaded by one case cannot satisfy or spoil the
        // checks of the next.
        auto pCalculator = EmptyCalculator();
        std::istringstream iss(c.strText);
        std::string strError;
        ASSERT_TRUE(pCalculator->ReadAAIndexStream(iss, strError)) << strError;
        // A successful read must also leave the error text empty.
        EXPECT_EQ(strError, "");
        for (size_t a = 0; a < c.vValues.size(); ++a) {
            EXPECT_EQ(pCalculator->m_dAAIndex[c.iRow][a], c.vValues[a]) << "column " << a;
            EXPECT_EQ(pCalculator->m_bAAIndexAvailable[c.iRow][a], c.vFlags[a]) << "column " << a;
        }
        // For a text with two data lines this starts at row 2, which catches a reader that stores
        // a line in the wrong row or makes a row out of the final line end.
        for (int r = c.iRowsLoaded; r < CReferenceFeatureCalculator::kAAIndexNum; ++r) {
            ASSERT_TRUE(RowIsAbsent(*pCalculator, r)) << "row " << r;
        }
    }
}

TEST(AAIndexFile, HeaderOnlyOrEmptyFileGivesAnEmptyTable)
{
    // The three texts are a header with a line feed, a header without one, and no bytes at all.
    // None of them has a data line, and none is a format error.
    for (const std::string& strText : {std::string(kHeader), std::string("ID\tD"), std::string()}) {
        auto pCalculator = EmptyCalculator();
        std::istringstream iss(strText);
        std::string strError;
        EXPECT_TRUE(pCalculator->ReadAAIndexStream(iss, strError));
        for (int r = 0; r < CReferenceFeatureCalculator::kAAIndexNum; ++r) {
            ASSERT_TRUE(RowIsAbsent(*pCalculator, r));
        }
        // Every index mean is then 0 / 0.
        const std::vector<double> vFeatures = pCalculator->CalculatePeptideFeatures("PEPTIDE", "PEPTIDE");
        // The means form one block of the feature vector that starts at kPosAAIndexMeans and has
        // one entry per table row, so row r is found at that offset plus r.
        for (int r = 0; r < CReferenceFeatureCalculator::kAAIndexNum; ++r) {
            ASSERT_TRUE(std::isnan(vFeatures[CReferenceFeatureCalculator::kPosAAIndexMeans + r]));
        }
    }
}

TEST(AAIndexFile, LinesOutsideTheLayoutAreFormatErrors)
{
    std::string strTooMany = kHeader;
    for (int r = 0; r <= CReferenceFeatureCalculator::kAAIndexNum; ++r) {
        strTooMany += IndexLine("X" + std::to_string(r), Values(20, "1")) + "\n";
    }
    // pErrorPart is only a fragment of the message, so the wording can change as long as the line
    // number stays. Lines are counted from 1 and the header is included.
    struct Case {
        const char* pName;
        std::string strText;
        const char* pErrorPart;
    };
    const std::string strRow = IndexLine("X1", Values(20, "1"));
    // One line feed after the last row just ends that row; a second one creates an empty line,
    // which is an error, and so does a second CRLF. A tab after the twentieth value opens a
    // twenty-first field, which is one too many even though it is empty.
    const Case aCases[] = {
        {"data line without a tab", std::string(kHeader) + strRow + "\nX2 1 2 3\n", "line 3"},
        {"blank line after the header", std::string(kHeader) + "\n" + strRow + "\n", "line 2"},
        {"file ending with an empty line", std::string(kHeader) + strRow + "\n\n", "line 3"},
        {"CRLF file ending with an empty line", std::string(kHeader) + strRow + "\r\n\r\n", "line 3"},
        {"identifier and description but no value", std::string(kHeader) + "X1\tdescription only\n", "line 2"},
        {"more than 20 values", std::string(kHeader) + IndexLine("X1", Values(21, "1")) + "\n", "line 2"},
        {"a full row with a trailing tab", std::string(kHeader) + strRow + "\t\n", "line 2"},
        {"more than 544 rows", strTooMany, "line 546"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        auto pCalculator = EmptyCalculator();
        std::istringstream iss(c.strText);
        std::string strError;
        EXPECT_FALSE(pCalculator->ReadAAIndexStream(iss, strError));
        EXPECT_NE(strError.find(c.pErrorPart), std::string::npos) << strError;
    }
}

TEST(AAIndexFile, MissingOrMalformedFileEndsTheRunWithStatus1)
{
    CTempDir dir;
    {
        // Each block has its own capture, so the text it compares holds the message of that block
        // alone.
        CCapture capture;
        const std::string strPath = dir.File("missing.ini");
        CConsoleLogReporter reporter;
        // The constructor reads the file, so building the object inside the lambda is the whole
        // action under test.
        EXPECT_EQ(StatusOf([&] { CReferenceFeatureCalculator calculator(strPath, reporter); }), 1);
        // The message has no closing quote after the name.
        EXPECT_EQ(capture.Console(), "Error when opening \"" + strPath + "\n");
        EXPECT_EQ(capture.Log(), "Error when opening \"" + strPath + "\n");
    }
    {
        CCapture capture;
        CConsoleLogReporter reporter;
        // The path of a directory must give the same message as a missing file, not the one about
        // the format.
        EXPECT_EQ(StatusOf([&] { CReferenceFeatureCalculator calculator(dir.Str(), reporter); }), 1);
        EXPECT_EQ(capture.Console(), "Error when opening \"" + dir.Str() + "\n");
    }
    {
        CCapture capture;
        const std::string strPath = dir.File("bad.ini");
        // The row with a single value is legal; it is the second line feed, which makes an empty
        // third line, that spoils the file.
        WriteFile(strPath, std::string(kHeader) + IndexLine("X1", {"1"}) + "\n\n");
        CConsoleLogReporter reporter;
        EXPECT_EQ(StatusOf([&] { CReferenceFeatureCalculator calculator(strPath, reporter); }), 1);
        // The message names aaindex.ini although the file read here is bad.ini: the name is fixed
        // text, not the path.
        EXPECT_EQ(capture.Console(), "Error:\tThe format of aaindex.ini is wrong.\n");
        EXPECT_EQ(capture.Log(), "Error:\tThe format of aaindex.ini is wrong.\n");
    }
}

TEST(AAIndexFile, AMalformedFileIsExplainedOnStandardErrorBeforeTheError)
{
    CTempDir dir;
    const std::string strPath = dir.File("bad.ini");
    WriteFile(strPath, std::string(kHeader) + IndexLine("X1", {"1"}) + "\n\n");
    CRecordingReporter reporter;
    // The exception is caught by hand because its text is examined; the failure after the
    // constructor reports the case where nothing is thrown.
    try {
        CReferenceFeatureCalculator calculator(strPath, reporter);
        ADD_FAILURE() << "a malformed index file was accepted";
    } catch (const CError& error) {
        EXPECT_EQ(error.ConsoleText(), "Error:\tThe format of aaindex.ini is wrong.\n");
    }
    // One note that names the file and says what is wrong with it; nothing for the console or the log.
    ASSERT_EQ(reporter.Lines().size(), 1u);
    EXPECT_EQ(reporter.Lines()[0].m_eKind, CRecordingReporter::EKind::Diagnostic);
    const std::string strNote = reporter.DiagnosticText();
    // With a start position of 0, rfind can match only at the beginning, so the note must open
    // with the path.
    EXPECT_EQ(strNote.rfind(strPath + ": ", 0), 0u) << strNote;
    // The path, the two characters ": " and the final line feed make up size + 3, so a longer note
    // holds at least one character of explanation.
    EXPECT_GT(strNote.size(), strPath.size() + 3) << strNote;
    EXPECT_EQ(strNote.back(), '\n');

    // A file that cannot be opened has no such note: the error names it.
    CRecordingReporter missing;
    EXPECT_THROW(CReferenceFeatureCalculator(dir.File("missing.ini"), missing), CError);
    EXPECT_TRUE(missing.Empty());
}

TEST(AAIndexFile, DefaultCalculatorReadsTheWorkingDirectory)
{
    CTempDir dir;
    // Locals are destroyed in reverse order, so the old working directory is restored before the
    // temporary directory object goes away.
    CWorkingDirectory cwd(dir.Path());
    {
        CCapture capture;
        CConsoleLogReporter reporter;
        // This constructor takes no path. The file does not exist yet, so the first attempt must
        // fail; it is written only after this block.
        EXPECT_EQ(StatusOf([&] { CReferenceFeatureCalculator calculator(reporter); }), 1);
        EXPECT_EQ(capture.Console(), "Error when opening \"aaindex.ini\n");
        EXPECT_EQ(capture.Log(), "Error when opening \"aaindex.ini\n");
    }
    WriteFile(dir.File("aaindex.ini"), std::string(kHeader) + IndexLine("X1", {"2", "NA", "4"}) + "\n");
    CConsoleLogReporter reporter;
    auto pCalculator = std::make_unique<CReferenceFeatureCalculator>(reporter);
    // The stored name is relative, which is why the result depends on the current directory.
    EXPECT_EQ(pCalculator->m_strAAIndexFile, "aaindex.ini");
    EXPECT_EQ(pCalculator->m_dAAIndex[0][2], 4.0);
    EXPECT_EQ(pCalculator->m_bAAIndexAvailable[0][1], 0);
}

TEST(AAIndexMeans, NotAvailableCellsAreLeftOutAndEmptyRowsGiveNaN)
{
    // Row 0: A is NA, C is 0 (a real value); row 1: A 2, C 4, D NA; row 2 absent.
    auto pCalculator = EmptyCalculator();
    std::istringstream iss(std::string(kHeader) + IndexLine("R0", {"NA", "0", "7"}) + "\n" +
                           IndexLine("R1", {"2", "4", "NA"}) + "\n");
    std::string strError;
    ASSERT_TRUE(pCalculator->ReadAAIndexStream(iss, strError));
    // A NaN in dRow0 or dRow1 means that no residue of the peptide has a value in that row.
    struct Case {
        const char* pPeptide;
        double dRow0;
        double dRow1;
    };
    const double dNaN = std::nan("");
    // The divisor is the number of residues that have a value, not the peptide length. For "AAC",
    // row 1 gives (2 + 2 + 4) / 3 = 8/3, while in row 0 both A are skipped and C alone gives 0 / 1
    // = 0.
    const Case aCases[] = {
        {"AC", 0.0, 3.0},                             // A left out of row 0; C counts as 0
        {"A", dNaN, 2.0},                             // the only residue has NA in row 0
        {"D", 7.0, dNaN},    {"AAC", 0.0, 8.0 / 3.0}, // a repeated residue counts every time
        {"AXC", 0.0, 3.0},                            // a non-standard character has no index value
        {"XBZ", dNaN, dNaN}, {"ac", dNaN, dNaN},      // lower case is not a residue
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pPeptide);
        const std::vector<double> vMeans = pCalculator->CalculateAAIndexMeans(c.pPeptide);
        ASSERT_EQ(vMeans.size(), 544u);
        const std::vector<double> vFeatures = pCalculator->CalculatePeptideFeatures(c.pPeptide, c.pPeptide);
        const double adExpected[2] = {c.dRow0, c.dRow1};
        for (int r = 0; r < 2; ++r) {
            // The same mean is read from the separate operation and from the full feature vector,
            // so the two ways of computing it cannot drift apart.
            for (double d : {vMeans[r], vFeatures[CReferenceFeatureCalculator::kPosAAIndexMeans + r]}) {
                // NaN never compares equal, not even to itself, so it needs a check of its own.
                if (std::isnan(adExpected[r])) {
                    EXPECT_TRUE(std::isnan(d)) << "row " << r;
                } else {
                    EXPECT_DOUBLE_EQ(d, adExpected[r]) << "row " << r;
                }
            }
        }
        // Rows 2 and 543 are not in the text, so their means are NaN for every peptide.
        EXPECT_TRUE(std::isnan(vMeans[2]));
        EXPECT_TRUE(std::isnan(vMeans[543]));
    }
}
