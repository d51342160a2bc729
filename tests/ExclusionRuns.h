#pragma once
// Two hand-made runs of listed cleavage sites, A and B, with their training files and B's digested
// peptides, shared by the unit and end-to-end tests of the exclusion of a protein's sites.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include "tests/TestSupport.h"

namespace exclusionruns {

using namespace testsupport;
namespace fs = std::filesystem;

struct CListedSite {
    const char* m_pNineMer;
    const char* m_pProtein;
};

// Run A's cleavage half holds A1, and PB, a protein that run B digests. Run B's cleavage half holds
// B1 only. Every nine-mer is distinct, so a site's values tell its protein.
const CListedSite kCutA[] = {
    {"AAAAKDAAA", "A1"}, {"CCCCKDCCC", "PB"}, {"GGGGRDGGG", "A1"}, {"LLLLKDLLL", "A1"}, {"MMMMRDMMM", "PB"}};
const CListedSite kMissedA[] = {{"AAAAKPAAA", "A1"}, {"EEEEKPEEE", "PB"}, {"FFFFRPFFF", "A1"}, {"WWWWKPWWW", "PB"}};
const CListedSite kCutB[] = {{"SSSSKDSSS", "B1"}, {"TTTTKDTTT", "B1"}, {"YYYYRDYYY", "B1"}};
const CListedSite kMissedB[] = {{"SSSSKPSSS", "B1"}, {"TTTTRPTTT", "B1"}, {"VVVVKPVVV", "B1"}};

// The site list as the run writes it: a header, then nine-mer, protein, three counts and the label.
inline std::string SiteList(const CListedSite* pBegin, const CListedSite* pEnd, int iLabel)
{
    std::string str = "m_cNineMer\tm_strProteinName\tm_iMCSiteNum\tm_iLPeptideNum\tm_iRPeptideNum\tIfCleavageSite\n";
    for (const CListedSite* p = pBegin; p != pEnd; ++p) {
        str += std::string(p->m_pNineMer) + "\t" + p->m_pProtein + "\t0\t2\t2\t" + std::to_string(iLabel) + "\n";
    }
    return str;
}

// The training file of the same sites: cleavage sites first, then the likely missed ones.
inline std::string TrainLines(const CListedSite* pCut, size_t iCut, const CListedSite* pMissed, size_t iMissed)
{
    std::string str;
    for (size_t i = 0; i < iCut; ++i) {
        AppendTrainSetLine(str, NineMerOnes(pCut[i].m_pNineMer), 1);
    }
    for (size_t i = 0; i < iMissed; ++i) {
        AppendTrainSetLine(str, NineMerOnes(pMissed[i].m_pNineMer), 0);
    }
    return str;
}

template <size_t C, size_t M>
std::string WriteRun(const CTempDir& dir, const std::string& strRun, const CListedSite (&aCut)[C],
                     const CListedSite (&aMissed)[M])
{
    fs::create_directories(dir.File(strRun));
    WriteFile(dir.File(strRun + "/nmcsites.txt"), SiteList(aCut, aCut + C, 1));
    WriteFile(dir.File(strRun + "/mcsites.txt"), SiteList(aMissed, aMissed + M, 0));
    const std::string strTrain = dir.File(strRun + "/CCleavagePredictorTrainXY.txt");
    WriteFile(strTrain, TrainLines(aCut, C, aMissed, M));
    return strTrain;
}

// Run B digests PB and PC; its IdentifiedProteins.fasta names them in the first word of the header.
inline std::string WriteDigestedB(const CTempDir& dir)
{
    const std::string strPath = dir.File("B/IdentifiedProteins.fasta");
    WriteFile(strPath, ">PB protein of both runs\nMKDAAKPLLR\nGGK\n>PC another\nMSTRPK\n");
    return strPath;
}

} // namespace exclusionruns
