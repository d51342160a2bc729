#pragma once
// Plain peptide sequences from the modified sequences of search engines. The notations:
//   FragPipe   n[43]PEPM[147]K, c[17] at the C-terminus
//   DIA-NN     (UniMod:1)PEPC(UniMod:4)K
//   Sage       [+229.1629]-PEPM[+15.9949]K, and -[+...] at the C-terminus
//   Percolator -.PEPM[16]K.-  or  K.PEPK.A (the residues around the peptide, then the peptide)
//   mzTab and MaxQuant  _(ac)PEPM(ox)K_
#include <string>
#include <string_view>

// The residues of strModified (upper-case letters) with every modification, terminal marker and
// flanking residue removed. False when the notation cannot be read: an unclosed bracket, any other
// character outside a bracket, or no residue at all.
bool StripModifications(std::string_view strModified, std::string& strPlain);
