/*
 * Writes the proteins not marked as selected as FASTA, and the peptides as a two-column table with
 * a header row. The two differ when the file cannot be opened: the protein writer reports it and
 * returns false, while the peptide writer throws a CError that stops the caller unless caught.
 */
#include "input/IdentifiedOutput.h"

#include "common/Error.h"
#include "common/OutputFile.h"

bool WriteIdentifiedProteins(const std::string& strPath, const std::vector<CProtein>& vProteins, CRunReporter& reporter)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        reporter.Report("Cannot open \"" + strPath + "\".\n", CannotOpenText(strPath) + "\n");
        return false;
    }
    constexpr size_t kLineLength = 60;
    for (const CProtein& protein : vProteins) {
        if (protein.m_bSelected) {
            continue;
        }
        // The header goes out as stored, with no line feed added here.
        file.Write(protein.m_strHeader);
        const std::string& strSequence = protein.m_strSequence;
        // 130 residues give lines of 60, 60 and 10, since substr stops at the end; an empty
        // sequence gives no line.
        for (size_t i = 0; i < strSequence.size(); i += kLineLength) {
            file.Write(std::string_view(strSequence).substr(i, kLineLength));
            file.Write('\n');
        }
    }
    file.Close();
    reporter.Report("Saved " + std::to_string(vProteins.size()) + " protein groups into " + strPath + ".\n");
    return true;
}

void WriteIdentifiedPeptides(const std::string& strPath, const std::vector<CPeptide>& vPeptides, CRunReporter& reporter)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError(CannotOpenText(strPath) + "\n", EExitStatus::Stopped);
    }
    reporter.Report("Save identified peptides into " + strPath + "\n");
    file.Write("Accession\tPeptides\n");
    for (const CPeptide& peptide : vPeptides) {
        file.Write(peptide.m_strProteinName);
        file.Write('\t');
        file.Write(peptide.m_strSequence);
        file.Write('\n');
    }
    file.Close();
}
