/*
 * Writes the tab-separated tables of the cleavage step: observation counts at K and R, sites with
 * their nine-mers, the training set and the probabilities of digested peptides. Most tables are
 * built row by row in the output file's own buffer, with Flushed called after each complete row;
 * the probability table is instead built in blocks by threads and written in order. For the test
 * set only opening and closing happen here, and the caller writes the rows in between. Some
 * functions throw when a file cannot be opened, others report it and return false.
 */
#include "results/CleavageFiles.h"

#include <algorithm>

#include "cleavage/PeptideNineMers.h"
#include "common/BlockPipeline.h"
#include "common/Error.h"
#include "common/Number.h"
#include "common/OutputFile.h"
#include "input/Records.h"

namespace {

inline bool IsKOrR(char c)
{
    return c == 'K' || c == 'R';
}

// Digested peptides per block of probability lines built by one thread.
constexpr size_t kProbabilityBlockPeptideNum = 2048;

// Appends one row in the column order of the header that SaveAllPepCleavagePros writes. It touches
// nothing but its arguments, so threads can run it at the same time on separate strings.
void AppendProbabilityLine(std::string& strLine, const CPeptide& peptide, const CPeptideNineMers& nineMers)
{
    strLine += peptide.m_strSequence;
    strLine += '\t';
    strLine += peptide.m_strProteinName;
    strLine += peptide.m_bIdentified ? "\t1\t" : "\t0\t";
    AppendDouble(strLine, peptide.m_dCleavagePro);
    strLine += '\t';
    strLine += nineMers.m_strLeftNineMer;
    strLine += '\t';
    AppendDouble(strLine, peptide.m_dLeftSitePro);
    strLine += '\t';
    strLine += nineMers.m_strRightNineMer;
    strLine += '\t';
    AppendDouble(strLine, peptide.m_dRightSitePro);
    strLine += '\t';
    // Inner sites become two parallel lists, nine-mers here and probabilities below. The positions
    // are not written, so entries pair up by order alone and both maps need the same keys. Every
    // entry ends with a semicolon: two sites give "a;b;", none gives an empty column.
    for (const auto& [iPosition, strNineMer] : nineMers.m_mapInnerNineMers) {
        (void)iPosition;
        strLine += strNineMer;
        strLine += ';';
    }
    strLine += '\t';
    for (const auto& [iPosition, dPro] : peptide.m_mapInnerSitePro) {
        (void)iPosition;
        AppendDouble(strLine, dPro);
        strLine += ';';
    }
    strLine += '\t';
    AppendInt(strLine, peptide.m_iMCSiteNum);
    strLine += '\n';
}

} // namespace

// Lists every K and R of every protein, whatever its counts. Positions are zero-based: the
// sequence MKAR gives rows for 1 and 3. A file that cannot be opened ends the run through CError.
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

// A cFilter of '\0' keeps all sites; another character keeps those with that residue in the middle
// of the nine-mer. Failure to open is reported and returned as false, not thrown.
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
        // Index 4 is the middle of nine residues, so AAAAKAAAA passes for 'K' and is dropped for
        // 'R'. The size test must come first to keep the index in range; it also drops shorter
        // strings, though only when a filter is set.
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
        // Any value other than 1 is written as 0.
        strBuffer += site.m_iIfCleavageSite == 1 ? '1' : '0';
        strBuffer += '\n';
        file.Flushed();
    }
    file.Close();
    return true;
}

// The three files are independent: if one cannot be opened, that is reported and the next is still
// written. A site whose middle residue is neither K nor R appears only in the first.
void SaveCleavageSiteFiles(const std::string& strAllPath, const std::string& strMidRPath, const std::string& strMidKPath,
                           const std::vector<CCleavageSite>& vSites, CRunReporter& reporter)
{
    SaveCleavageSites(strAllPath, vSites, '\0', reporter);
    SaveCleavageSites(strMidRPath, vSites, 'R', reporter);
    SaveCleavageSites(strMidKPath, vSites, 'K', reporter);
}

// Labels come from position alone, so vXSpace must hold the iCleavageNum cleaved samples first and
// the missed ones after them.
void SaveTrainSet(const std::string& strPath, const CCleavagePredictor& predictor,
                  const std::vector<CNineMerCode>& vXSpace, std::size_t iCleavageNum, std::size_t iMissedNum,
                  CRunReporter& reporter)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError(CannotOpenText(strPath) + "\n", EExitStatus::Stopped);
    }
    const std::string strZeroLine = predictor.ZeroLine();
    // The smaller number wins, so the loop never reads past vXSpace. With counts 4 and 5, ten
    // codes give 9 rows, four labelled 1 and five 0; seven codes give 7 rows, four and three.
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

void SaveAllPepCleavagePros(const std::string& strPath, const std::vector<CPeptide>& vDigestedPeptides,
                            const std::vector<CProtein>& vProteins, int iThreadNum)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError(CannotOpenText(strPath) + "\n", EExitStatus::Stopped);
    }
    file.Write("Peptide Sequence\tProtein Id\tIfIdentified\tCleavage Probability\tL_NineMer\tL_NineMer_Pro\t"
               "R_NineMer\tR_NineMer_Pro\tM_NineMers\tM_NineMer_Pros\tMissing Cut Number\n");
    // Threads build the lines of blocks of peptides. A peptide that its protein cannot have given ends
    // the run: its error reaches this thread once the lines before it are written.
    const auto fnCompute = [&](CRowBlock& block) {
        // Local to the call, so blocks built at the same time share no scratch data; it is filled
        // anew for each peptide before its line is built.
        CPeptideNineMers nineMers;
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            const CPeptide& peptide = vDigestedPeptides[i];
            GetDigestedPeptideNineMers(peptide, vProteins, nineMers);
            AppendProbabilityLine(block.m_strText, peptide, nineMers);
        }
    };
    const auto fnWrite = [&](CRowBlock& block) { file.Write(block.m_strText); };
    // For 5000 peptides the blocks hold 2048, 2048 and 904. The lambdas capture locals by
    // reference, including the file, so it may be closed only after this call returns.
    RunOrderedBlocks(vDigestedPeptides.size(), kProbabilityBlockPeptideNum, iThreadNum, fnCompute, fnWrite);
    file.Close();
}

// Rows may be written only after this returns true; CloseCleavageTestSet then finishes the file.
bool OpenCleavageTestSet(CTableFile& file, const std::string& strPath, CRunReporter& reporter)
{
    if (!file.Open(strPath)) {
        reporter.Report(CannotOpenText(strPath) + "\n");
        return false;
    }
    reporter.Report("Begin to save cleavage site properties into " + strPath + "\n");
    return true;
}

// iLineNum is the caller's own count of rows and serves only the message.
void CloseCleavageTestSet(CTableFile& file, const std::string& strPath, long long iLineNum, CRunReporter& reporter)
{
    file.Close();
    reporter.Report("Save " + std::to_string(iLineNum) + " cleavage site properties into " + strPath + "\n");
}
