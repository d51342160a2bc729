/*
 * Turns a peptide form into a fixed-width row of floats and gives the columns their names. The
 * constructor lays down the names, whose number is the row width that Rows allocates by, and
 * Calculate writes the values in the same order, so a column added to one must be added to the
 * other at the same position. The columns for a linear model come first and hold no missing
 * values; NaN can occur in the columns after them.
 */
#include "retention/RetentionFeatures.h"

#include <cmath>
#include <limits>

#include "features/AminoAcidTables.h"
#include "features/FeatureCalculator.h"
#include "features/FeatureNames.h"

CRetentionFeatures::CRetentionFeatures(const CFeatureCalculator* pCalculator) : m_pCalculator(pCalculator)
{
    for (int a = 0; a < kStandardResidueNum; ++a) {
        m_vNames.push_back(std::string("count_") + kResidueOrder[a]);
    }
    m_vNames.push_back("length");
    m_vNames.push_back("length_log");
    for (const char* pName : kModificationFeatureNames) {
        m_vNames.push_back(pName);
    }
    // Which residue stands at each end place, one column per residue.
    for (int i = 1; i <= kEndPlaces; ++i) {
        for (int a = 0; a < kStandardResidueNum; ++a) {
            m_vNames.push_back("n" + std::to_string(i) + "_" + kResidueOrder[a]);
        }
        for (int a = 0; a < kStandardResidueNum; ++a) {
            m_vNames.push_back("c" + std::to_string(i) + "_" + kResidueOrder[a]);
        }
    }
    m_vNames.push_back("hydrophobicity_sum");
    for (int i = 1; i <= kEndPlaces; ++i) {
        m_vNames.push_back("hydrophobicity_n" + std::to_string(i));
        m_vNames.push_back("hydrophobicity_c" + std::to_string(i));
    }
    if (m_pCalculator != nullptr) {
        std::vector<std::string> vCalculatorNames = DetectabilityValueNames(*m_pCalculator);
        // Calculate writes exactly kFeatureNum calculator values, so the names are cut to that
        // number; a longer list would make ColumnNum() wider than the row that is filled.
        vCalculatorNames.resize(CFeatureCalculator::kFeatureNum);
        m_vNames.insert(m_vNames.end(), vCalculatorNames.begin(), vCalculatorNames.end());
    }
}

void CRetentionFeatures::Calculate(const std::string& strForm, float* pOut) const
{
    CPeptideForm form;
    if (!ReadPeptideForm(strForm, form)) {
        // A failed read may have left residues or counts behind, so the form starts empty again;
        // its modification counts then stay 0.
        form = CPeptideForm();
        for (char c : strForm) {
            if (c >= 'A' && c <= 'Z') {
                form.m_strSequence.push_back(c);
            }
        }
    }
    const std::string& strSequence = form.m_strSequence;
    const int iLength = static_cast<int>(strSequence.size());
    float* p = pOut;
    for (int a = 0; a < kStandardResidueNum; ++a) {
        p[a] = 0.0f;
    }
    for (char c : strSequence) {
        const int a = StandardResidueIndex(c);
        // A letter outside the 20 adds to no count but is still part of iLength, so the counts can
        // sum to less than the length.
        if (a >= 0) {
            p[a] += 1.0f;
        }
    }
    p += kStandardResidueNum;
    *p++ = static_cast<float>(iLength);
    *p++ = iLength > 0 ? static_cast<float>(std::log(static_cast<double>(iLength))) : 0.0f;
    for (int iNum : form.m_aModificationNum) {
        *p++ = static_cast<float>(iNum);
    }
    for (int i = 0; i < kEndPlaces; ++i) {
        // The index -1 matches no column, so a place past the end gives zeros. For "AK" the first
        // place sets A from the front and K from the back, the second sets K and A, and the third
        // leaves both blocks at 0.
        const int aFirst = i < iLength ? StandardResidueIndex(strSequence[static_cast<size_t>(i)]) : -1;
        const int aLast = i < iLength ? StandardResidueIndex(strSequence[static_cast<size_t>(iLength - 1 - i)]) : -1;
        for (int a = 0; a < kStandardResidueNum; ++a) {
            p[a] = a == aFirst ? 1.0f : 0.0f;
            p[kStandardResidueNum + a] = a == aLast ? 1.0f : 0.0f;
        }
        p += 2 * kStandardResidueNum;
    }
    *p++ = static_cast<float>(HydrophobicitySum(strSequence));
    // Places beyond a short peptide's length are missing values (NaN), which trees send their own way.
    const float fMissing = std::numeric_limits<float>::quiet_NaN();
    // NaN can stand here because these columns lie behind kLinearColumnNum; in a linear column a
    // single NaN would spoil the whole weighted sum.
    for (int i = 0; i < kEndPlaces; ++i) {
        *p++ = i < iLength ? static_cast<float>(HydrophobicityOf(strSequence[static_cast<size_t>(i)])) : fMissing;
        *p++ =
            i < iLength ? static_cast<float>(HydrophobicityOf(strSequence[static_cast<size_t>(iLength - 1 - i)])) : fMissing;
    }
    if (m_pCalculator != nullptr) {
        // Retention depends on the peptide alone: its own sequence stands in for the protein context
        // that the window features of detectability read.
        double adValues[CFeatureCalculator::kFeatureNum];
        m_pCalculator->CalculatePeptideFeatures(strSequence, strSequence, adValues);
        for (int j = 0; j < CFeatureCalculator::kFeatureNum; ++j) {
            *p++ = static_cast<float>(adValues[j]);
        }
    }
}

std::vector<float> CRetentionFeatures::Rows(const std::vector<std::string>& vForms) const
{
    const size_t iColumnNum = static_cast<size_t>(ColumnNum());
    std::vector<float> vRows(vForms.size() * iColumnNum);
    for (size_t i = 0; i < vForms.size(); ++i) {
        Calculate(vForms[i], vRows.data() + i * iColumnNum);
    }
    return vRows;
}

double HydrophobicitySum(const std::string& strSequence)
{
    // In the residue order "ACDEFGHIKLMNPQRSTVWY".
    static constexpr double kRetentionCoefficient[kStandardResidueNum] = {
        2.0, 2.6, 0.2, 1.1, 8.1, -0.2, -2.1, 7.4, -2.1, 8.1, 5.5, -0.6, 2.0, 0.0, -0.6, -0.2, 0.6, 5.0, 8.8, 4.5};
    double dSum = 0.0;
    for (char c : strSequence) {
        const int a = StandardResidueIndex(c);
        // An unknown residue adds 0; "LEK" gives 8.1 + 1.1 - 2.1 = 7.1.
        dSum += a < 0 ? 0.0 : kRetentionCoefficient[a];
    }
    return dSum;
}
