#include "cleavage/NineMerCode.h"

#include <string>

#include "common/RunReporter.h"
#include "results/CleavageModelFile.h"

// A model file holds one weight per value of this encoding, in this letter order.
static_assert(kCleavageModelFeatureNum == kCleavageFeatureNum);
static_assert(std::string_view(kCleavageModelLetterOrder) == std::string_view(kCleavageLetterOrder));

namespace {

struct CLetterTable {
    std::array<std::uint8_t, 256> m_vIndex;
    CLetterTable()
    {
        // Bytes outside the letter order, such as 'B' or a lowercase 'k', keep this mark, while
        // 'K' becomes 2.
        m_vIndex.fill(kNoLetter);
        const char* pLetters = kCleavageLetterOrder;
        for (int i = 0; i < kNineMerLetterNum; ++i) {
            m_vIndex[static_cast<unsigned char>(pLetters[i])] = static_cast<std::uint8_t>(i);
        }
    }
};

const CLetterTable g_letterTable;

void ReportUnknownCharacter(char c, std::string_view strNineMer, CRunReporter& reporter)
{
    std::string strConsole = "Unknow chracter:";
    strConsole += c;
    strConsole += " in nine ";
    strConsole.append(strNineMer);
    strConsole += '\n';
    // The console names the whole nine-mer; the log keeps the residue alone.
    reporter.Report(strConsole, std::string("Unknow chracter :") + c + " in peptide sequence.\n");
}

} // namespace

std::uint8_t CleavageLetterIndex(char c)
{
    // Where char is signed, a byte above 127 would index below the table without the cast.
    return g_letterTable.m_vIndex[static_cast<unsigned char>(c)];
}

namespace {

// Without a reporter, residues outside the letter table only leave their blocks zero.
void EncodeNineMer(std::string_view strNineMer, CNineMerCode& code, CRunReporter* pReporter)
{
    for (int i = 0; i < kNineMerLength; ++i) {
        if (i == 4) {
            continue; // the site's own residue
        }
        // Skipping the centre closes the gap: positions 0 to 3 fill blocks 0 to 3, positions 5 to
        // 8 fill blocks 4 to 7.
        const int iBlock = i < 4 ? i : i - 1;
        if (static_cast<size_t>(i) >= strNineMer.size()) {
            code[iBlock] = kNoLetter;
            continue;
        }
        const std::uint8_t iLetter = CleavageLetterIndex(strNineMer[i]);
        if (iLetter == kNoLetter && pReporter != nullptr) {
            ReportUnknownCharacter(strNineMer[i], strNineMer, *pReporter);
        }
        code[iBlock] = iLetter;
    }
}

} // namespace

void EncodeNineMerCode(std::string_view strNineMer, CNineMerCode& code, CRunReporter& reporter)
{
    EncodeNineMer(strNineMer, code, &reporter);
}

void EncodeNineMerCodeSilently(std::string_view strNineMer, CNineMerCode& code)
{
    EncodeNineMer(strNineMer, code, nullptr);
}
