/*
 * Merges protein accessions into groups with a union-find forest and deals whole groups to
 * cross-validation folds. Add and Join build the forest, and GroupOfProteins flattens it into the
 * group numbers that index the fold list from DealGroupsToFolds. All joins must come before that
 * flattening, since a later one can renumber the groups. RowsInFold and RowsOutsideFold then split
 * the row indices between them, each row landing in exactly one of the two.
 */
#include "detectability/model/GroupedFolds.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "common/SeededShuffle.h"

// A new accession gets the next free number and starts as its own parent, that is, a group of one.
// For a known one emplace changes nothing and yields the old number.
int CProteinGroups::Add(const std::string& strAccession)
{
    const auto [it, bNew] = m_mapIndex.emplace(strAccession, static_cast<int>(m_vParent.size()));
    if (bNew) {
        m_vParent.push_back(it->second);
    }
    return it->second;
}

// Follows parents up to the entry that is its own parent. Although const, it rewrites m_vParent,
// so simultaneous calls on one object need outside locking. iProtein must be a number Add
// returned.
int CProteinGroups::Find(int iProtein) const
{
    int iRoot = iProtein;
    while (m_vParent[static_cast<size_t>(iRoot)] != iRoot) {
        iRoot = m_vParent[static_cast<size_t>(iRoot)];
    }
    // Path compression keeps later look-ups short.
    while (m_vParent[static_cast<size_t>(iProtein)] != iRoot) {
        const int iNext = m_vParent[static_cast<size_t>(iProtein)];
        m_vParent[static_cast<size_t>(iProtein)] = iRoot;
        iProtein = iNext;
    }
    return iRoot;
}

void CProteinGroups::Join(const std::string& strFirst, const std::string& strSecond)
{
    const int iFirst = Find(Add(strFirst));
    const int iSecond = Find(Add(strSecond));
    if (iFirst != iSecond) {
        // The earlier accession stays the root, so the numbering does not depend on the join order.
        m_vParent[static_cast<size_t>(std::max(iFirst, iSecond))] = std::min(iFirst, iSecond);
    }
}

std::vector<int> CProteinGroups::GroupOfProteins() const
{
    std::vector<int> vGroupOfRoot(m_vParent.size(), -1);
    std::vector<int> vGroups(m_vParent.size());
    int iGroupNum = 0;
    // With four accessions of which number 2 is joined to number 0, the result is 0, 1, 0, 2:
    // numbers are handed out as roots are first met, without gaps.
    for (size_t i = 0; i < m_vParent.size(); ++i) {
        const size_t iRoot = static_cast<size_t>(Find(static_cast<int>(i)));
        if (vGroupOfRoot[iRoot] < 0) {
            vGroupOfRoot[iRoot] = iGroupNum++;
        }
        vGroups[i] = vGroupOfRoot[iRoot];
    }
    return vGroups;
}

std::vector<int> DealGroupsToFolds(const std::vector<std::size_t>& vGroupRows, int iFolds, std::uint32_t iSeed)
{
    std::vector<size_t> vOrder(vGroupRows.size());
    std::iota(vOrder.begin(), vOrder.end(), size_t{0});
    std::mt19937 generator(iSeed);
    SeededShuffle(generator, vOrder);
    // iFolds must be at least 1, because fold 0 is the starting candidate for every group.
    std::vector<size_t> vFoldRows(static_cast<size_t>(iFolds), 0);
    std::vector<int> vFoldOfGroup(vGroupRows.size(), 0);
    for (size_t iGroup : vOrder) {
        size_t iBest = 0;
        for (size_t f = 1; f < vFoldRows.size(); ++f) {
            // Groups of 5, 3 and 4 rows dealt in that order to two folds go to folds 0, 1 and 1,
            // leaving 5 and 7 rows.
            if (vFoldRows[f] < vFoldRows[iBest]) {
                iBest = f;
            }
        }
        vFoldOfGroup[iGroup] = static_cast<int>(iBest);
        vFoldRows[iBest] += vGroupRows[iGroup];
    }
    return vFoldOfGroup;
}

std::vector<std::size_t> RowsInFold(const std::vector<int>& vRowGroups, const std::vector<int>& vFoldOfGroup, int iFold)
{
    std::vector<size_t> vRows;
    for (size_t i = 0; i < vRowGroups.size(); ++i) {
        if (vFoldOfGroup[static_cast<size_t>(vRowGroups[i])] == iFold) {
            vRows.push_back(i);
        }
    }
    return vRows;
}

std::vector<std::size_t> RowsOutsideFold(const std::vector<int>& vRowGroups, const std::vector<int>& vFoldOfGroup, int iFold)
{
    std::vector<size_t> vRows;
    for (size_t i = 0; i < vRowGroups.size(); ++i) {
        if (vFoldOfGroup[static_cast<size_t>(vRowGroups[i])] != iFold) {
            vRows.push_back(i);
        }
    }
    return vRows;
}
