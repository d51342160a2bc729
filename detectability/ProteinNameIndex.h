#pragma once
// Lookup of a peptide's protein by name, shared by the detectability stages.
#include <string>
#include <unordered_map>
#include <vector>

#include "input/Protein.h"

// Protein name -> position in the list; the first protein of a name keeps the entry.
inline std::unordered_map<std::string, size_t> MapProteinNames(const std::vector<CProtein>& vProteins)
{
    std::unordered_map<std::string, size_t> mapIndex;
    mapIndex.reserve(vProteins.size());
    for (size_t i = 0; i < vProteins.size(); ++i) {
        mapIndex.emplace(vProteins[i].m_strProteinName, i);
    }
    return mapIndex;
}
