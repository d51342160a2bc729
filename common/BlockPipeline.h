#pragma once
// Rows computed in parallel and written in order. The items of a list (peptides) are cut into blocks
// of consecutive items; worker threads compute whole blocks into buffers of their own, and the
// calling thread hands the finished blocks to the writer strictly in block order. What a block
// holds - its formatted text, its values, its messages - is therefore the same whatever thread
// computed it, and the files and the console read exactly as a single-threaded run writes them.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/RunReporter.h"

// What one block produced: formatted lines, numbers, a mark per item, a count and the messages.
// Buffers are reused from block to block; Clear empties them without giving their memory back.
class CRowBlock {
public:
    size_t m_iBegin = 0;
    size_t m_iEnd = 0;
    std::string m_strText;
    std::vector<double> m_vValues;
    std::vector<unsigned char> m_vKept;
    long long m_iCount = 0;
    // Lines raised while the block was computed, handed on when its turn to be written comes.
    CRecordingReporter m_messages;

    void Clear();
};

using BlockComputeFn = std::function<void(CRowBlock& block)>;
using BlockWriteFn = std::function<void(CRowBlock& block)>;

// Cuts [0, iItemNum) into blocks of iBlockSize items and runs fnCompute on each block (with m_iBegin
// and m_iEnd set) on up to iThreadNum threads, then fnWrite on the calling thread, block after block
// in their order. The calling thread is one of the iThreadNum: it starts iThreadNum - 1 workers and
// computes blocks itself whenever the next block to write is not ready yet. With one thread everything
// runs on the calling thread. At most two blocks per thread are held at once, so memory stays bounded
// however long the list is. fnCompute must only
// read shared data; an exception it throws reaches the caller when its block's turn comes (the
// earlier blocks are written first), after every worker has stopped. A CError (an item that ends the
// run) comes after the part of its block computed before that item, so that the lines and messages
// of the items before it are written exactly as a single-threaded run writes them.
void RunOrderedBlocks(size_t iItemNum, size_t iBlockSize, int iThreadNum, const BlockComputeFn& fnCompute,
                      const BlockWriteFn& fnWrite);

// Cores this process may run on (its CPU affinity), at least 1.
int AvailableCoreNum();
