/*
 * Writes the peptide lists of the detectability phase as tab-separated text and opens or closes
 * the larger tables whose rows come from elsewhere. The list writers open a local COutputFile,
 * append line by line and close it. The tables live in a CTableFile that the caller owns and keeps
 * open between calls. A failed open throws in SavePeptideList alone; the other functions report it
 * or just return false.
 */
#include "results/DetectabilityFiles.h"

#include "common/Error.h"
#include "common/Number.h"
#include "common/OutputFile.h"
#include "features/FeatureNames.h"
#include "input/Peptide.h"

namespace {

// Writes "sequence<tab>label" lines for one list.
void WriteLabelledSequences(COutputFile& file, const std::vector<CPeptide>& vPeptides, char cLabel)
{
    for (const CPeptide& peptide : vPeptides) {
        std::string& strBuffer = file.Buffer();
        strBuffer += peptide.m_strSequence;
        strBuffer += '\t';
        strBuffer += cLabel;
        strBuffer += '\n';
        // Called once per finished line, so the buffer holds whole lines at this point; the next
        // pass asks for the buffer again.
        file.Flushed();
    }
}

// Writes "before+sequence+after<tab>label" lines for one list.
void WriteFlankedSequences(COutputFile& file, const std::vector<CPeptide>& vPeptides, char cLabel)
{
    for (const CPeptide& peptide : vPeptides) {
        std::string& strBuffer = file.Buffer();
        // The flanking residues join the sequence without a separator: K before, AEFR and G after
        // give "KAEFRG", then a tab and the label.
        strBuffer += peptide.m_cPreResidue;
        strBuffer += peptide.m_strSequence;
        strBuffer += peptide.m_cNextResidue;
        strBuffer += '\t';
        strBuffer += cLabel;
        strBuffer += '\n';
        file.Flushed();
    }
}

// Opens a training peptide file with its success message, or reports that it cannot be created.
bool OpenTrainPeptideFile(COutputFile& file, const std::string& strPath, CRunReporter& reporter)
{
    if (!file.Open(strPath)) {
        reporter.Report(CannotOpenText(strPath) + "\n");
        return false;
    }
    // Reported on opening, before any row is written, so the message does not confirm that the
    // rows were saved.
    reporter.Report("Save the training peptides into " + strPath + "\n");
    return true;
}

} // namespace

void SavePeptideList(const std::string& strPath, const std::vector<CPeptide>& vPeptides)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError(CannotOpenText(strPath) + "\n", EExitStatus::Stopped);
    }
    for (const CPeptide& peptide : vPeptides) {
        std::string& strBuffer = file.Buffer();
        strBuffer += peptide.m_strSequence;
        strBuffer += '\t';
        AppendDouble(strBuffer, peptide.m_dCleavagePro);
        strBuffer += '\n';
        file.Flushed();
    }
    file.Close();
}

void SaveTrainPeptides(const std::string& strPath, const std::vector<CPeptide>& vHighPeptides,
                                                const std::vector<CPeptide>& vLowPeptides, CRunReporter& reporter)
{
    COutputFile file;
    if (!OpenTrainPeptideFile(file, strPath, reporter)) {
        return;
    }
    // LoadDetectabilityRun joins these lines to the training rows by position and compares the
    // labels, so the order must match that of the rows. Two high peptides and one low give the
    // labels 1, 1, 0.
    WriteLabelledSequences(file, vHighPeptides, '1');
    WriteLabelledSequences(file, vLowPeptides, '0');
    file.Close();
}

void SaveTrainPeptidesForPeptideSieve(const std::string& strPath,
                                                               const std::vector<CPeptide>& vHighPeptides,
                                                               const std::vector<CPeptide>& vLowPeptides,
                                                               CRunReporter& reporter)
{
    COutputFile file;
    if (!OpenTrainPeptideFile(file, strPath, reporter)) {
        return;
    }
    WriteFlankedSequences(file, vHighPeptides, '1');
    WriteFlankedSequences(file, vLowPeptides, '0');
    file.Close();
}

void SaveValueNames(const std::string& strPath, CRunReporter& reporter)
{
    const CFeatureCalculator calculator(reporter);
    COutputFile file;
    if (!file.Open(strPath)) {
        reporter.Diagnostic("Warning:\tCannot create " + strPath + "\n");
        return;
    }
    // ReadRunValueNames expects exactly one line per column of a feature row and refuses any other
    // count; without the file it falls back to default names.
    for (const std::string& strName : DetectabilityValueNames(calculator)) {
        file.Write(strName);
        file.Write('\n');
    }
    file.Close();
}

bool OpenDrawLog(CTableFile& file, const std::string& strPath)
{
    return file.Open(strPath);
}

bool OpenDetectabilityTrainData(CTableFile& file, const std::string& strPath)
{
    return file.Open(strPath);
}

void CloseDetectabilityTrainData(CTableFile& file, const std::string& strPath, CRunReporter& reporter)
{
    // The open state carries the earlier failure here, since OpenDetectabilityTrainData reports
    // nothing itself. Call this even when that returned false, or the user never hears of it.
    if (!file.IsOpen()) {
        reporter.Report(CannotOpenText(strPath) + "\n");
        return;
    }
    file.Close();
    reporter.Report("Save the training set of detectability model into " + strPath + "\n");
}

bool OpenDetectabilityTestSet(CTableFile& file, const std::string& strPath, CRunReporter& reporter)
{
    if (!file.Open(strPath)) {
        reporter.Report(CannotOpenText(strPath) + "\n");
        return false;
    }
    // On success the file stays open for the caller to fill and close.
    reporter.Report("Save the detectability test set of digested peptides into " + strPath + "\n");
    return true;
}
