#include "results/CleavageFiles.h"

#include <algorithm>

#include "common/Error.h"
#include "common/Number.h"
#include "common/OutputFile.h"
#include "input/Records.h"

namespace {

inline bool IsKOrR(char c)
{
    return c == 'K' || c == 'R';
}

} // namespace

void SaveLikelyCleavageSites(const std::string& strPath, const std::vector<CProtein>& vProteins, CRunReporter& reporter)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError("Can not open " + strPath + "\n", "Can not open " + strPath, EExitStatus::Stopped);
    }
    reporter.Console("Save K/R's cleavage information into " + strPath + "\n");
    file.Write("Protein name\tPosition\tleft_observations\tright_observations\tmissing cut number\n");
    long long iLineNum = 0;
    for (const CProtein& protein : vProteins) {
        const int iLength = static_cast<int>(protein.m_strSequence.size());
        for (int p = 0; p < iLength; ++p) {
            if (!IsKOrR(protein.m_strSequence[p])) {
                continue;
            }
            std::string& strBuffer = file.Buffer();
            strBuffer += protein.m_strProteinName;
            strBuffer += '\t';
            AppendInt(strBuffer, p);
            strBuffer += '\t';
            AppendInt(strBuffer, ObservationAt(protein.m_vLeftObs, p));
            strBuffer += '\t';
            AppendInt(strBuffer, ObservationAt(protein.m_vRightObs, p));
            strBuffer += '\t';
            AppendInt(strBuffer, ObservationAt(protein.m_vMissedCount, p));
            strBuffer += '\n';
            file.Flushed();
            ++iLineNum;
        }
    }
    file.Close();
    reporter.Report("Saved " + std::to_string(iLineNum) + " cleavage sites into " + strPath + "\n");
}

bool SaveCleavageSites(const std::string& strPath, const std::vector<CCleavageSite>& vSites, char cFilter,
                       CRunReporter& reporter)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        reporter.Report("Error when writing \"" + strPath + "\".\n");
        return false;
    }
    reporter.Report("Save cleavage site into " + strPath + "\n");
    file.Write("m_cNineMer\tm_strProteinName\tm_iMCSiteNum\tm_iLPeptideNum\tm_iRPeptideNum\tIfCleavageSite\n");
    for (const CCleavageSite& site : vSites) {
        if (cFilter != '\0' && (site.m_cNineMer.size() < 5 || site.m_cNineMer[4] != cFilter)) {
            continue;
        }
        std::string& strBuffer = file.Buffer();
        strBuffer += site.m_cNineMer;
        strBuffer += '\t';
        strBuffer += site.m_strProteinName;
        strBuffer += '\t';
        AppendInt(strBuffer, site.m_iMCSiteNum);
        strBuffer += '\t';
        AppendInt(strBuffer, site.m_iLPeptideNum);
        strBuffer += '\t';
        AppendInt(strBuffer, site.m_iRPeptideNum);
        strBuffer += '\t';
        strBuffer += site.m_iIfCleavageSite == 1 ? '1' : '0';
        strBuffer += '\n';
        file.Flushed();
    }
    file.Close();
    return true;
}

void SaveCleavageSiteFiles(const std::string& strAllPath, const std::string& strMidRPath, const std::string& strMidKPath,
                           const std::vector<CCleavageSite>& vSites, CRunReporter& reporter)
{
    SaveCleavageSites(strAllPath, vSites, '\0', reporter);
    SaveCleavageSites(strMidRPath, vSites, 'R', reporter);
    SaveCleavageSites(strMidKPath, vSites, 'K', reporter);
}

void SaveTrainSet(const std::string& strPath, const CCleavagePredictor& predictor,
                  const std::vector<CNineMerCode>& vXSpace, std::size_t iCleavageNum, std::size_t iMissedNum,
                  CRunReporter& reporter)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError("Cannot open " + strPath + "\n", EExitStatus::Stopped);
    }
    const std::string strZeroLine = predictor.ZeroLine();
    const size_t iRowNum = std::min(vXSpace.size(), iCleavageNum + iMissedNum);
    for (size_t iRow = 0; iRow < iRowNum; ++iRow) {
        std::string& strBuffer = file.Buffer();
        predictor.AppendSampleLine(strBuffer, strZeroLine, vXSpace[iRow]);
        strBuffer += iRow < iCleavageNum ? "1\n" : "0\n";
        file.Flushed();
    }
    file.Close();
    reporter.Report("Saved the training set of cleavage model into " + strPath + "\n");
}
