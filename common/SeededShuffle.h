#pragma once
// The one random reordering of the program: a Fisher-Yates shuffle that takes one raw number of a
// standard engine per step, modulo the count of items still to place. The engines' sequences are
// fixed by the C++ standard (the library's distributions are not), so a seed gives the same order -
// the same folds, the same draw of rows - on every platform and compiler.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Which end of the list the shuffle fills: each step draws one of the items not yet placed and
// swaps it into the next place at that end.
enum class EShuffleEnd {
    Back,  // the last place first, then the one before it, down to the second
    Front, // the first place first, then the next
};

// Places iPlaceNum items (at most size - 1: the last item left has its place) drawn from the items
// not yet placed with one engine() call each. The engine goes on from where it is, so several lists
// shuffled with one engine take consecutive numbers of its sequence. A full shuffle is
// SeededShuffle(engine, vItems); a random sample of k items is the first k after
// SeededShuffle(engine, vItems, EShuffleEnd::Front, k).
template <class TEngine, class T>
void SeededShuffle(TEngine& engine, std::vector<T>& vItems, EShuffleEnd eEnd = EShuffleEnd::Back,
                   std::size_t iPlaceNum = static_cast<std::size_t>(-1))
{
    const std::size_t iItemNum = vItems.size();
    const std::size_t iStepNum = iItemNum == 0 ? 0 : std::min(iPlaceNum, iItemNum - 1);
    for (std::size_t iStep = 0; iStep < iStepNum; ++iStep) {
        const std::size_t iLeft = iItemNum - iStep;
        const std::size_t iDrawn = static_cast<std::size_t>(engine() % iLeft);
        if (eEnd == EShuffleEnd::Back) {
            std::swap(vItems[iLeft - 1], vItems[iDrawn]);
        } else {
            std::swap(vItems[iStep], vItems[iStep + iDrawn]);
        }
    }
}
