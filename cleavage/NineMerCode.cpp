#include "cleavage/NineMerCode.h"

#include <string>

#include "common/Report.h"

namespace {

struct CLetterTable {
    std::array<std::uint8_t, 256> m_vIndex;
    CLetterTable()
    {
        m_vIndex.fill(kNoLetter);
        const char* pLetters = kCleavageLetterOrder;
        for (int i = 0; i < kNineMerLetterNum; ++i) {
            m_vIndex[static_cast<unsigned char>(pLetters[i])] = static_cast<std::uint8_t>(i);
        }
    }
};

const CLetterTable g_letterTable;

void ReportUnknownCharacter(char c, std::string_view strNineMer)
{
    std::string strConsole = "Unknow chracter:";
    strConsole += c;
    strConsole += " in nine ";
    strConsole.append(strNineMer);
    strConsole += '\n';
    WriteConsole(strConsole);
    WriteLog(std::string("Unknow chracter :") + c);
    WriteLog(" in peptide sequence.\n");
}

} // namespace

std::uint8_t CleavageLetterIndex(char c)
{
    return g_letterTable.m_vIndex[static_cast<unsigned char>(c)];
}

namespace {

void EncodeNineMer(std::string_view strNineMer, CNineMerCode& code, bool bReportUnknown)
{
    for (int i = 0; i < kNineMerLength; ++i) {
        if (i == 4) {
            continue; // the site's own residue
        }
        const int iBlock = i < 4 ? i : i - 1;
        if (static_cast<size_t>(i) >= strNineMer.size()) {
            code[iBlock] = kNoLetter;
            continue;
        }
        const std::uint8_t iLetter = CleavageLetterIndex(strNineMer[i]);
        if (iLetter == kNoLetter && bReportUnknown) {
            ReportUnknownCharacter(strNineMer[i], strNineMer);
        }
        code[iBlock] = iLetter;
    }
}

} // namespace

void EncodeNineMerCode(std::string_view strNineMer, CNineMerCode& code)
{
    EncodeNineMer(strNineMer, code, true);
}

void EncodeNineMerCodeSilently(std::string_view strNineMer, CNineMerCode& code)
{
    EncodeNineMer(strNineMer, code, false);
}
