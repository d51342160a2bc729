/*
 * Writes lists that earlier stages have already computed as text files. Each function opens its
 * own file, writes the items in the order it receives them and closes the file; they share no
 * state. They differ mainly in what a failed open does: WriteMissingProteins returns silently,
 * WriteIdentifiedProteins reports it and returns false, and the others throw a CError with status
 * Stopped.
 */
#include "results/InputFiles.h"

#include <string_view>

#include "common/Error.h"
#include "common/OutputFile.h"
#include "results/ResultFiles.h"
#include "input/Records.h"

void WriteMissingProteins(const std::string& strPath, const std::string& strIdentifiers)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        return;
    }
    file.Write(strIdentifiers);
    file.Close();
}

void WriteIdentProteinsWithoutSeq(const std::string& strPath, const std::vector<std::string>& vWithout,
                                  CRunReporter& reporter)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError("\tCan not open " + strPath + "\n", EExitStatus::Stopped);
    }
    // An empty list still leaves an empty file and a report of 0 proteins.
    for (const std::string& strAccession : vWithout) {
        file.Write(strAccession);
        file.Write('\n');
    }
    file.Close();
    reporter.Report("Saved " + std::to_string(vWithout.size()) + " identified proteins without protein sequences.\n");
}

void SaveProteinGroups(const std::string& strPath, const std::vector<CProtein>& vProteins, CRunReporter& reporter)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError(CannotOpenText(strPath) + "\n", EExitStatus::Stopped);
    }
    // Reported only once the file is open, so a failed open gives the error without this message
    // before it.
    reporter.Report("Save identified protein groups into " + strPath + "\n");
    // ReadProteinTable checks its columns against this same header and takes the spectral count
    // and coverage from the fourth and fifth fields, so the writes below must keep the header's
    // order.
    file.Write(kProteinTableHeader);
    file.Write('\n');
    for (const CProtein& protein : vProteins) {
        file.Write(protein.m_strProteinName);
        file.Write('\t');
        file.WriteInt(protein.m_iUniquePepNum);
        file.Write('\t');
        file.WriteInt(protein.m_iSharedPepNum);
        file.Write('\t');
        file.WriteInt(protein.m_iSpectralCount);
        file.Write('\t');
        file.WriteDouble(protein.m_dSequenceCoverage);
        file.Write('\n');
    }
    file.Close();
}

void SaveStringList(const std::string& strPath, const std::vector<std::string>& vStrings)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CError("Cannot open file " + strPath + "\n", EExitStatus::Stopped);
    }
    for (const std::string& str : vStrings) {
        file.Write(str);
        file.Write('\n');
    }
    file.Close();
}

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
        // No line break is added here, so m_strHeader must bring its own or the sequence would run
        // on in the header line.
        file.Write(protein.m_strHeader);
        const std::string& strSequence = protein.m_strSequence;
        // The last substr is cut at the end of the sequence: 130 residues give lines of 60, 60 and
        // 10. With 120 there is no blank third line, and an empty sequence writes none.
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
    // ReadIdentifiedPeptideProteins reads a table with this header, accession first.
    file.Write("Accession\tPeptides\n");
    for (const CPeptide& peptide : vPeptides) {
        file.Write(peptide.m_strProteinName);
        file.Write('\t');
        file.Write(peptide.m_strSequence);
        file.Write('\n');
    }
    file.Close();
}
