#pragma once
// One protein of the identification run, with its sequence and the cleavage observations of its
// peptides. It holds data only; the operations on it belong to the stages.
// A unit that only passes proteins by reference declares `class CProtein;` instead of including this.
#include <map>
#include <string>
#include <vector>

class CProtein {
public:
    std::string m_strHeader;
    std::string m_strProteinName;
    std::string m_strSequence;
    std::vector<int> m_vMissedCount;
    std::vector<int> m_vLeftObs;
    std::vector<int> m_vRightObs;
    std::map<int, std::vector<std::string>> m_mapMissedPeptides;
    std::map<int, std::vector<int>> m_mapMissedSiteIndex;
    std::map<int, std::vector<std::string>> m_mapLeftPeptides;
    std::map<int, std::vector<std::string>> m_mapRightPeptides;
    int m_iUniquePepNum = 0;
    int m_iSharedPepNum = 0;
    int m_iSpectralCount = 0;
    double m_dSequenceCoverage = 0.0;
    bool m_bSelected = false;

    void Clear() { *this = CProtein(); }
};
