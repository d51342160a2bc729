// The feature rows of the detectability model: the training data of the high and low peptides and
// the test set of every digested peptide.
#include <algorithm>
#include <unordered_map>

#include "detectability/PeptideContext.h"
#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/Path.h"
#include "common/Report.h"
#include "detectability/DetectabilityPredictor.h"
#include "common/FastDouble.h"
#include "detectability/ProteinNameIndex.h"
#include "features/FeatureCalculator.h"
#include "settings/OutputCatalogue.h"

namespace {

// One peptide's values: its features followed by its cleavage probability.
constexpr size_t kPeptideValueNum = kDetectabilityRowValueNum;

// Computes the peptide's values into pValues[0 .. kPeptideValueNum).
void CalculatePeptideValues(const CFeatureCalculator& calculator, const CPeptide& peptide, const CProtein& protein,
                            double* pValues)
{
    const std::string strContext = GetPeptideContext(protein, peptide.m_strSequence);
    calculator.CalculatePeptideFeatures(peptide.m_strSequence, strContext, pValues);
    pValues[CFeatureCalculator::kFeatureNum] = peptide.m_dCleavagePro;
}

// Appends one row, every value followed by a tab, then the label (and a tab when asked) and a line
// feed. The numbers are formatted in place in the file's pending buffer, the %.6g text of each.
void WriteRow(COutputFile& file, const double* pValues, size_t iValueNum, char cLabel, bool bTabAfterLabel)
{
    std::string& strBuffer = file.Buffer();
    const size_t iOldSize = strBuffer.size();
    strBuffer.resize(iOldSize + iValueNum * (kMaxNumberChars + 1) + 3);
    char* const pStart = strBuffer.data();
    char* p = pStart + iOldSize;
    for (size_t i = 0; i < iValueNum; ++i) {
        p = WriteDoubleFast(p, pValues[i]);
        *p++ = '\t';
    }
    *p++ = cLabel;
    if (bTabAfterLabel) {
        *p++ = '\t';
    }
    *p++ = '\n';
    strBuffer.resize(static_cast<size_t>(p - pStart));
    file.Flushed();
}

// Fills the rows of one training list from iFirstRow on and drops the peptides whose protein is
// unknown (the following peptides move up, row and list position alike). Returns the rows filled.
size_t FillTrainRows(const CFeatureCalculator& calculator, const std::vector<CProtein>& vProteins,
                     const std::unordered_map<std::string, size_t>& mapProteinIndex, std::vector<CPeptide>& vPeptides,
                     const std::string& strLogProteinText, std::vector<double>& vMatrix, size_t iFirstRow,
                     size_t iWidth)
{
    double adValues[kPeptideValueNum];
    const size_t iCopyNum = std::min(iWidth, kPeptideValueNum);
    size_t iKept = 0;
    for (size_t i = 0; i < vPeptides.size(); ++i) {
        CPeptide& peptide = vPeptides[i];
        const auto it = mapProteinIndex.find(peptide.m_strProteinName);
        if (it == mapProteinIndex.end()) {
            Report("Cannot find peptide " + peptide.m_strSequence + "'s protein " + peptide.m_strProteinName +
                       " in proteins.\n",
                   "Cannot find peptide " + peptide.m_strSequence + strLogProteinText + peptide.m_strProteinName +
                       " in proteins.\n");
            continue;
        }
        CalculatePeptideValues(calculator, peptide, vProteins[it->second], adValues);
        std::copy_n(adValues, iCopyNum, vMatrix.begin() + static_cast<std::ptrdiff_t>((iFirstRow + iKept) * iWidth));
        if (iKept != i) {
            vPeptides[iKept] = std::move(peptide);
        }
        ++iKept;
    }
    vPeptides.erase(vPeptides.begin() + static_cast<std::ptrdiff_t>(iKept), vPeptides.end());
    return iKept;
}

} // namespace

void CDetectabilityPredictor::ConstructTrainData(std::vector<CPeptide>& vHighPeptides,
                                                 std::vector<CPeptide>& vLowPeptides,
                                                 std::vector<CProtein> vProteins) const
{
    const CFeatureCalculator calculator;
    const std::unordered_map<std::string, size_t> mapProteinIndex = MapProteinNames(vProteins);
    const size_t iWidth = static_cast<size_t>(std::max(m_iFeatureNum, 0));
    std::vector<double> vMatrix((vHighPeptides.size() + vLowPeptides.size()) * iWidth, 0.0);

    // The log line of a high peptide has two blanks after "protein" and that of a low peptide one,
    // so the log tells the two lists apart.
    const size_t iHighNum =
        FillTrainRows(calculator, vProteins, mapProteinIndex, vHighPeptides, "'s protein  ", vMatrix, 0, iWidth);
    const size_t iLowNum =
        FillTrainRows(calculator, vProteins, mapProteinIndex, vLowPeptides, "'s protein ", vMatrix, iHighNum, iWidth);
    Report("Training data for detectabiltiy model is ready\n");

    const std::string strPath = OutputPath(m_Parameters.m_strResultPath, EOutputFile::DetectabilityTrainData);
    if (SaveTrainData(strPath, vMatrix, static_cast<int>(iHighNum), static_cast<int>(iLowNum)) == -1) {
        Report("Cannot open " + strPath + "\n");
    } else {
        Report("Save the training set of detectability model into " + strPath + "\n");
    }
}

int CDetectabilityPredictor::SaveTrainData(const std::string& strPath, const std::vector<double>& vMatrix,
                                           int iHighNum, int iLowNum) const
{
    COutputFile file;
    if (!file.Open(strPath)) {
        return -1;
    }
    const size_t iWidth = static_cast<size_t>(std::max(m_iFeatureNum, 0));
    const size_t iRowNum = static_cast<size_t>(std::max(iHighNum, 0) + std::max(iLowNum, 0));
    for (size_t iRow = 0; iRow < iRowNum && (iRow + 1) * iWidth <= vMatrix.size(); ++iRow) {
        WriteRow(file, vMatrix.data() + iRow * iWidth, iWidth, iRow < static_cast<size_t>(iHighNum) ? '1' : '0', false);
    }
    file.Close();
    return 0;
}

void CDetectabilityPredictor::ConstructTestSet(const std::string& strPath, std::vector<CPeptide> vDigestedPeptides,
                                               std::vector<CProtein> vProteins) const
{
    COutputFile file;
    const bool bOpen = file.Open(strPath);
    if (bOpen) {
        Report("Save the detectability test set of digested peptides into " + strPath + "\n");
    } else {
        Report("Cannot open " + strPath + "\n");
    }

    const CFeatureCalculator calculator;
    const std::unordered_map<std::string, size_t> mapProteinIndex = MapProteinNames(vProteins);
    const size_t iWidth = static_cast<size_t>(std::max(m_iFeatureNum, 0));
    // A row wider than the peptide's values is padded with zeros.
    std::vector<double> vRow(std::max(iWidth, kPeptideValueNum), 0.0);
    for (const CPeptide& peptide : vDigestedPeptides) {
        const auto it = mapProteinIndex.find(peptide.m_strProteinName);
        if (it == mapProteinIndex.end()) {
            Report("Warning:\tCannot find " + peptide.m_strProteinName + " in proteins.\n");
            continue;
        }
        if (!bOpen) {
            // The row has nowhere to go; only the context search's own messages remain to be given.
            GetPeptideContext(vProteins[it->second], peptide.m_strSequence);
            continue;
        }
        CalculatePeptideValues(calculator, peptide, vProteins[it->second], vRow.data());
        WriteRow(file, vRow.data(), iWidth, peptide.m_bIdentified ? '1' : '0', true);
    }
    file.Close();
}
