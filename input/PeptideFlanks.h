#pragma once
// The peptide of a sequence written with its neighbours: Percolator and some other engines give
// "K.PEPTIDEK.A", the residue before the peptide and the one after it around dots ("-" at a protein
// end). The importer and the retention model's reader of modified sequences both take the peptide
// out of that form.
#include <cstddef>
#include <string_view>

inline bool IsResidueLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The peptide between "X." and ".X" when the text has that form, else the text as it is.
inline std::string_view DropPeptideFlanks(std::string_view str)
{
    const size_t n = str.size();
    if (n >= 5 && str[1] == '.' && str[n - 2] == '.' && (IsResidueLetter(str[0]) || str[0] == '-') &&
        (IsResidueLetter(str[n - 1]) || str[n - 1] == '-')) {
        return str.substr(2, n - 4);
    }
    return str;
}
