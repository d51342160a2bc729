#include "import/Modifications.h"

namespace {

bool IsResidue(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The peptide between "X." and ".X" when the text has that form: the residues around the peptide as
// Percolator and some other engines write them ("-" at a protein end).
std::string_view DropFlanks(std::string_view str)
{
    const size_t n = str.size();
    if (n >= 5 && str[1] == '.' && str[n - 2] == '.' && (IsResidue(str[0]) || str[0] == '-') &&
        (IsResidue(str[n - 1]) || str[n - 1] == '-')) {
        return str.substr(2, n - 4);
    }
    return str;
}

} // namespace

bool StripModifications(std::string_view strModified, std::string& strPlain)
{
    strPlain.clear();
    std::string_view str = DropFlanks(strModified);
    // MaxQuant's modified sequences stand between underscores.
    if (str.size() >= 2 && str.front() == '_' && str.back() == '_') {
        str = str.substr(1, str.size() - 2);
    }
    for (size_t i = 0; i < str.size(); ++i) {
        const char c = str[i];
        if (IsResidue(c)) {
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
