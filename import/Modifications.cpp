#include "import/Modifications.h"
#include "input/PeptideFlanks.h"

bool StripModifications(std::string_view strModified, std::string& strPlain)
{
    strPlain.clear();
    std::string_view str = DropPeptideFlanks(strModified);
    // MaxQuant's modified sequences stand between underscores.
    if (str.size() >= 2 && str.front() == '_' && str.back() == '_') {
        str = str.substr(1, str.size() - 2);
    }
    for (size_t i = 0; i < str.size(); ++i) {
        const char c = str[i];
        if (IsResidueLetter(c)) {
            strPlain.push_back(c);
            continue;
        }
        if (c == '[' || c == '(') {
            // Names may hold brackets of their own: "(Acetyl (Protein N-term))".
            const char cClose = c == '[' ? ']' : ')';
            int iDepth = 1;
            size_t j = i + 1;
            for (; j < str.size() && iDepth > 0; ++j) {
                iDepth += str[j] == c ? 1 : (str[j] == cClose ? -1 : 0);
            }
            if (iDepth > 0) {
                return false;
            }
            i = j - 1;
            continue;
        }
        const bool bBracketNext = i + 1 < str.size() && (str[i + 1] == '[' || str[i + 1] == '(');
        const bool bBracketBefore = i > 0 && (str[i - 1] == ']' || str[i - 1] == ')');
        // A terminal marker before its mass (n[43], c[17]), or the dash that binds a terminal
        // modification to the peptide ([+229.1629]-PEP, PEP-[+0.98]).
        if (((c == 'n' || c == 'c') && bBracketNext) || (c == '-' && (bBracketBefore || bBracketNext))) {
            continue;
        }
        return false;
    }
    return !strPlain.empty();
}
