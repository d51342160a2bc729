#pragma once
// A small identification run whose every count is worked out by hand, in a temporary directory:
// ident/ with the design and peptide tables, db.fasta, an empty result directory out/, and a
// parameter file written on demand.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/TestSupport.h"

namespace testsupport {
inline const char* kDesign = "Name\tFraction\tExperiment\r\nraw1\t\tA\r\nraw2\t\tB\r\nraw3\t\tA\r\n";

// Five groups: P1 (counts 3 + 1), P2 (1), P3 (5), P4 (1 + 2, the second row after its contaminant
// accession is removed), P5 (2, no sequence in the database). Rows 9 to 12 are skipped by the
// decoy, contaminant and uniqueness rules, row 13 is blank and row 14 is short.
inline const char* kPeptides =
    "Sequence\tProteins\tUnique (Groups)\tReverse\tPotential contaminant\tid\tIntensity A\tIntensity B\tMS/MS IDs\r\n"
    "AAAAK\tP1\tyes\t\t\t1\t0\t0\t1;2;3\r\n"
    "DDDDK\tP2\tyes\t\t\t2\t0\t0\t4\r\n"
    "FFFFK\tP3\tyes\t\t\t3\t0\t0\t5;6;7;8;9\r\n"
    "HHHHK\tP4\tyes\t\t\t4\t0\t0\t10\r\n"
    "CCCCR\tP1\tyes\t\t\t5\t0\t0\t11\r\n"
    "LLLLK\tP5\tyes\t\t\t6\t0\t0\t12;13\r\n"
    "IIIIR\tCON__Y;P4\tyes\t\t\t7\t0\t0\t14;15\r\n"
    "MMMMK\tCON__X\tyes\t\t\t8\t0\t0\t16\r\n"
    "NNNNK\tP2\tyes\t+\t\t9\t0\t0\t17\r\n"
    "PPPPK\tP1\tyes\t\t+\t10\t0\t0\t18\r\n"
    "QQQQK\tP3\tno\t\t\t11\t0\t0\t19\r\n"
    "\r\n"
    "SSSSK\tP1\r\n";

inline const char* kFasta = ">sp|P1|ONE\nAAAAKCCCCR\n>sp|P6|SIX\nWWWW\n>sp|P2|TWO\nDDDDK\nEEEER\n"
                            ">sp|P3|THREE\nFFFFKGGGGR\n>sp|P4|FOUR\nHHHHKIIIIR";

struct CFixture {
    CTempDir m_dir;
    CFixture()
    {
        std::filesystem::create_directories(m_dir.Path() / "ident");
        std::filesystem::create_directories(m_dir.Path() / "out");
        WriteFile(m_dir.File("ident/experimentalDesignTemplate.txt"), kDesign);
        WriteFile(m_dir.File("ident/peptides.txt"), kPeptides);
        WriteFile(m_dir.File("db.fasta"), kFasta);
    }
    std::string Parameters(const std::string& strExtra = "", const std::string& strDropKey = "") const
    {
        const std::vector<std::pair<std::string, std::string>> vPairs = {{"OrvanResultPath", "out"},
                                                                         {"IdentResultDirectoryPath", "ident"},
                                                                         {"ProteinSequenceFilePath", "db.fasta"},
                                                                         {"IdentifierParsingRule", ">sp\\|(\\w+)\\|"},
                                                                         {"IfExistContaminantProtein", "true"},
                                                                         {"PrefixOfContaminantProtein", "CON__"},
                                                                         {"MaxMiss", "0"},
                                                                         {"MinLeft", "1"},
                                                                         {"MinRight", "1"},
                                                                         {"MaxLeft", "0"},
                                                                         {"MaxRight", "0"},
                                                                         {"MinMiss", "1"}};
        std::string strText = strExtra;
        for (const auto& [strKey, strValue] : vPairs) {
            if (strKey != strDropKey) {
                strText += strKey + "=\"" + strValue + "\"\n";
            }
        }
        WriteFile(m_dir.File("parameters.txt"), strText);
        return "parameters.txt";
    }
};

} // namespace testsupport
