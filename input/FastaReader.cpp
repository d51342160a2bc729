#include "input/FastaReader.h"

#include <fstream>
#include <unordered_set>

#include "common/OutputFile.h"
#include "common/Path.h"
#include "common/Report.h"
#include "common/Text.h"
#include "settings/OutputCatalogue.h"

namespace {

// The identifier is capture group 1 of the first match of the rule anywhere in the header line
// (leading ">" and line feed included); a rule without a group 1 gives an empty identifier.
std::string ParseIdentifier(const CIdentifierRule& rule, const std::string& strHeader)
{
    std::string strIdentifier;
    switch (rule.Search(strHeader, strIdentifier)) {
    case CIdentifierRule::ESearch::Found:
        break;
    case CIdentifierRule::ESearch::NotFound:
        Fatal("Error:\tCannot parse the fasta file by the regular expression.\n", EExitStatus::InputError);
    case CIdentifierRule::ESearch::TooComplex:
        Fatal("Error:\tThe parameter IdentifierParsingRule needs too much work on a header line.\n", EExitStatus::InputError);
    }
    return strIdentifier;
}

} // namespace

void ReadFastaStream(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                     std::vector<CProtein>& vProteins, const CProteinGroupMap& mapGroups, std::string* pMissing)
{
    vProteins.clear();
    std::string strLine;
    bool bLineFeed = false;
    bool bHaveLine = false;
    while ((bHaveLine = ReadTextLine(is, strLine, bLineFeed)) && strLine.empty()) {
    }
    if (!bHaveLine) {
        Report("Warning:\tThe protein sequence file " + strPath + " holds no entry.\n");
        return;
    }
    if (strLine[0] != '>') {
        Fatal("Error:\tThe first non-empty line of " + strPath + " is not a FASTA header.\n", EExitStatus::InputError);
    }

    std::string strHeader;
    std::string strIdentifier;
    std::string strSequence;
    auto startEntry = [&](bool bHeaderLineFeed) {
        strHeader = strLine;
        if (bHeaderLineFeed) {
            strHeader += '\n';
        }
        strIdentifier = ParseIdentifier(basicParameters.m_regIdentifierParsingRule, strHeader);
        strSequence.clear();
    };
    auto finishEntry = [&]() {
        const auto it = mapGroups.find(strIdentifier);
        if (it == mapGroups.end()) {
            if (pMissing != nullptr) {
                pMissing->append(strIdentifier);
                pMissing->push_back('\n');
            }
            return;
        }
        CProtein& protein = vProteins.emplace_back();
        protein.m_strHeader = strHeader;
        protein.m_strProteinName = strIdentifier;
        protein.m_strSequence = strSequence;
        protein.m_iSpectralCount = it->second;
    };

    startEntry(bLineFeed);
    while (ReadTextLine(is, strLine, bLineFeed)) {
        if (!strLine.empty() && strLine[0] == '>') {
            finishEntry();
            startEntry(bLineFeed);
        } else {
            strSequence += strLine;
        }
    }
    finishEntry();
}

void ReadFastaFile(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                   const CProteinGroupMap& mapGroups)
{
    const std::string& strPath = basicParameters.m_strProteinSequenceFilePath;
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        Fatal("Error:\tCannot open " + strPath + "\n", EExitStatus::InputError);
    }
    // The list of database entries nobody identified is a courtesy file: when it cannot be created
    // the run goes on without it.
    COutputFile missingFile;
    const bool bMissingOpen = missingFile.Open(OutputPath(basicParameters.m_strResultPath, EOutputFile::MissingProteins));
    std::string strMissing;
    ReadFastaStream(basicParameters, ifs, strPath, vProteins, mapGroups, bMissingOpen ? &strMissing : nullptr);
    if (bMissingOpen) {
        missingFile.Write(strMissing);
        missingFile.Close();
    }
}

void WriteIdentProteinsWithoutSeq(const CBasicParameters& basicParameters, const std::vector<CProtein>& vProteins,
                                  const CProteinGroupMap& mapGroups)
{
    const std::string strPath = OutputPath(basicParameters.m_strResultPath, EOutputFile::IdentProteinsWithoutSeq);
    COutputFile file;
    if (!file.Open(strPath)) {
        Fatal("\tCan not open " + strPath + "\n", EExitStatus::Stopped);
    }
    std::unordered_set<std::string> setNames;
    for (const CProtein& protein : vProteins) {
        setNames.insert(protein.m_strProteinName);
    }
    int iWithoutSequence = 0;
    for (const auto& [strAccession, iSpectralCount] : mapGroups) {
        if (setNames.count(strAccession) == 0) {
            file.Write(strAccession);
            file.Write('\n');
            ++iWithoutSequence;
        }
    }
    file.Close();
    Report("Saved " + std::to_string(iWithoutSequence) + " identified proteins without protein sequences.\n");
}
