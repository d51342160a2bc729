// The catalogue of output files: one entry per file, and the same files as the table of docs/output-files.md.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "results/OutputCatalogue.h"
#include "tests/TestSupport.h"

using namespace testsupport;

TEST(OutputCatalogue, EveryFileHasOneEntryAndOneName)
{
    std::set<std::string> setNames;
    for (int i = 0; i < g_iOutputFileNum; ++i) {
        const EOutputFile eFile = static_cast<EOutputFile>(i);
        EXPECT_EQ(OutputFileEntry(eFile).m_eFile, eFile) << i;
        EXPECT_TRUE(setNames.insert(OutputFileEntry(eFile).m_pName).second) << OutputFileEntry(eFile).m_pName;
    }
    EXPECT_EQ(setNames.size(), 26u);
    // The directory string is kept as written; the name follows one slash.
    EXPECT_EQ(OutputPath("C:\\run out", EOutputFile::HighDetectedPeptides), "C:\\run out/HighDetectedPeptides0.txt");
    EXPECT_EQ(OutputPath("", EOutputFile::Log), "/Log.txt");
}

TEST(OutputCatalogue, ListsTheFilesOfTheDocumentedOutputTable)
{
    // The rows of the "Outputs" table: "| `name` |" or "| `a`, `b` |".
    const std::string strReadme = ReadFile(SourcePath("docs/output-files.md"));
    const size_t iStart = strReadme.find("| file | contents |");
    ASSERT_NE(iStart, std::string::npos);
    std::istringstream iss(strReadme.substr(iStart));
    std::string strLine;
    std::getline(iss, strLine);
    std::getline(iss, strLine);
    std::set<std::string> setReadme;
    const std::regex nameRegex("`([^`]+)`");
    while (std::getline(iss, strLine) && strLine.rfind("| ", 0) == 0) {
        const std::string strFirstCell = strLine.substr(2, strLine.find(" |", 2) - 2);
        for (auto it = std::sregex_iterator(strFirstCell.begin(), strFirstCell.end(), nameRegex);
             it != std::sregex_iterator(); ++it) {
            setReadme.insert((*it)[1]);
        }
    }
    std::set<std::string> setCatalogue;
    for (int i = 0; i < g_iOutputFileNum; ++i) {
        setCatalogue.insert(g_aOutputFiles[i].m_pName);
    }
    EXPECT_EQ(setReadme, setCatalogue);
}
