#pragma once
// The four-protein identification run of the cleavage, prediction and detectability end-to-end tests.
// A (spectral count 5, coverage 1) and B (3, 3/7) are the upper halves by count and by coverage;
// C and D are removed. The seed-0 split selects A for the cleavage training (first draw 2357136044,
// even), so B = MDEKGHR is digested. DEK is identified with 3 spectra.
#include <filesystem>
#include <string>

#include "tests/TestSupport.h"

namespace testsupport {

// Writes ident/ (design and Peptides.txt), out/, db.fasta and parameters.txt into the directory.
inline void WriteFourProteinRun(const CTempDir& dir, const std::string& strScThreshold, const std::string& strSeed)
{
    std::filesystem::create_directories(dir.Path() / "ident");
    std::filesystem::create_directories(dir.Path() / "out");
    WriteFile(dir.File("ident/experimentalDesignTemplate.txt"), "Name\tFraction\tExperiment\nraw1\t\tE1\n");
    WriteFile(dir.File("ident/Peptides.txt"),
              "Sequence\tProteins\tUnique (Groups)\tReverse\tPotential contaminant\tid\tIntensity E1\tMS/MS IDs\n"
              "GGK\tA\tyes\t\t\t0\t0\t1;2\n"
              "AAAK\tA\tyes\t\t\t1\t0\t3\n"
              "CCR\tA\tyes\t\t\t2\t0\t4\n"
              "AAAKCCR\tA\tyes\t\t\t3\t0\t5\n"
              "DEK\tB\tyes\t\t\t4\t0\t6;7;8\n"
              "NNK\tC\tyes\t\t\t5\t0\t9\n"
              "QQK\tD\tyes\t\t\t6\t0\t10;11\n");
    WriteFile(dir.File("db.fasta"), ">A\nGGKAAAKCCR\n>B\nMDEKGHR\n>C\nFFFFFFFFFFFFNNK\n>D\nHHHHHHHHHHHHHHHHHHQQK\n");
    WriteFile(dir.File("parameters.txt"),
              "OrvanResultPath=\"out\"\n"
              "IdentResultDirectoryPath=\"ident\"\n"
              "ProteinSequenceFilePath=\"db.fasta\"\n"
              "IdentifierParsingRule=\">(\\S+)\"\n"
              "IfExistContaminantProtein=\"true\"\n"
              "PrefixOfContaminantProtein=\"CON__\"\n"
              "MaxMiss=\"0\"\nMinLeft=\"1\"\nMinRight=\"1\"\nMaxLeft=\"1\"\nMaxRight=\"1\"\nMinMiss=\"1\"\n"
              "SCThresholdDetecTrain=\"" +
                  strScThreshold + "\"\nRandomSeed=\"" + strSeed + "\"\n");
}

} // namespace testsupport
