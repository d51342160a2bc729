/*
 * Reads table headers into name-to-column maps and collects the distinct experiments of a design
 * table. The design reader finds its column by name, passes the rows through ForEachDataRow and
 * derives one intensity column name per experiment.
 */
#include "input/ExperimentalDesign.h"

#include <fstream>
#include <set>
#include <vector>

#include "common/Error.h"
#include "common/Number.h"
#include "common/Text.h"

void ReadHeaderColumns(const std::string& strHeaderLine, CColumnMap& mapColumns)
{
    const size_t iLineFeed = strHeaderLine.find('\n');
    if (iLineFeed == std::string::npos) {
        throw CError("Error:\tThe format of proteinGroups.txt  is wrong.\n", EExitStatus::InputError);
    }
    int iColumn = 0;
    size_t iStart = 0;
    for (;;) {
        const size_t iTab = strHeaderLine.find('\t', iStart);
        // A tab beyond the line feed belongs to later text, so the last name ends at the line
        // feed. "A\tB\n" gives A column 0 and B column 1.
        if (iTab == std::string::npos || iTab > iLineFeed) {
            mapColumns.emplace(strHeaderLine.substr(iStart, iLineFeed - iStart), iColumn);
            break;
        }
        mapColumns.emplace(strHeaderLine.substr(iStart, iTab - iStart), iColumn);
        ++iColumn;
        iStart = iTab + 1;
    }
}

std::string ShortRowText(long long iLineNumber, const std::string& strPath, size_t iFieldNum)
{
    return "Warning:\tSkipped line " + std::to_string(iLineNumber) + " of " + strPath + ": it has " +
           std::to_string(iFieldNum) + " fields, fewer than the columns needed.\n";
}

void ReadExperimentalDesignStream(CExperimentalDesign& design, std::istream& is, const std::string& strPath,
                                  CRunReporter& reporter)
{
    design.m_iExperimentNum = 0;
    std::string strLine;
    ReadTextLine(is, strLine);
    std::vector<std::string> vFields;
    SplitString(strLine, '\t', vFields);
    // The field count, one past the last valid index, stands for "not found" until a match
    // replaces it.
    size_t iExperimentColumn = vFields.size();
    for (size_t i = 0; i < vFields.size(); ++i) {
        if (vFields[i] == "Experiment") {
            iExperimentColumn = i;
            break;
        }
    }
    if (iExperimentColumn == vFields.size()) {
        throw CError("Cannot find Experiment column in the experimentDesignTempate.txt\n", EExitStatus::Stopped);
    }

    // Several rows may name the same experiment; the set counts it once. Asking for
    // iExperimentColumn + 1 fields ensures the handler's index exists in every row it receives.
    std::set<std::string> setExperiments;
    ForEachDataRow(
        is, strPath, iExperimentColumn + 1,
        [&](const std::vector<std::string>& vRow) { setExperiments.insert(vRow[iExperimentColumn]); }, reporter);
    design.m_iExperimentNum = static_cast<int>(setExperiments.size());
    for (const std::string& strExperiment : setExperiments) {
        design.m_mapIntensityColumns.emplace(strExperiment, "Intensity " + strExperiment);
    }
}

void ReadExperimentalDesign(CExperimentalDesign& design, const std::string& strPath, CRunReporter& reporter)
{
    // Reset before opening, so a failed open leaves the count at zero.
    design.m_iExperimentNum = 0;
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CError("Cannot open file " + strPath + "\n", "Error:\tCannot open file " + strPath + "\n",
                     EExitStatus::NoResultPathOrDesign);
    }
    ReadExperimentalDesignStream(design, ifs, strPath, reporter);
}
