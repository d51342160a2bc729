#include "common/BlockPipeline.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/Error.h"
#include "common/Report.h"

void CRowBlock::Clear()
{
    m_strText.clear();
    m_vValues.clear();
    m_vKept.clear();
    m_iCount = 0;
    m_messages.Clear();
}

namespace {

void SetBlockRange(CRowBlock& block, size_t iBlock, size_t iBlockSize, size_t iItemNum)
{
    block.Clear();
    block.m_iBegin = iBlock * iBlockSize;
    block.m_iEnd = std::min(iItemNum, block.m_iBegin + iBlockSize);
}

// One thread computes and writes block after block, reusing one block's buffers.
void RunBlocksInline(size_t iItemNum, size_t iBlockSize, size_t iBlockNum, const BlockComputeFn& fnCompute,
                     const BlockWriteFn& fnWrite)
{
    CRowBlock block;
    for (size_t b = 0; b < iBlockNum; ++b) {
        SetBlockRange(block, b, iBlockSize, iItemNum);
        try {
            fnCompute(block);
        } catch (const CError& error) {
            // The items before the one that ends the run are written first; a tool's input error
            // leaves the block unwritten, as any other failure does.
            if (!error.IsToolInput()) {
                fnWrite(block);
            }
            throw;
        }
        fnWrite(block);
    }
}

// The shared state of one parallel run: a ring of block slots, the next block to compute and the
// number of blocks already written. Block b lives in slot b % size; a worker may start block b only
// once block b - size has been written, which keeps the ring from overrunning the writer.
class CBlockRing {
public:
    CBlockRing(size_t iItemNum, size_t iBlockSize, size_t iBlockNum, size_t iSlotNum, const BlockComputeFn& fnCompute)
        : m_iItemNum(iItemNum), m_iBlockSize(iBlockSize), m_iBlockNum(iBlockNum), m_vSlots(iSlotNum), m_fnCompute(fnCompute)
    {}

    void Work()
    {
        for (;;) {
            size_t iBlock = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cvFree.wait(lock, [&] {
                    return m_bStop || m_iNextBlock >= m_iBlockNum || m_iNextBlock < m_iWritten + m_vSlots.size();
                });
                if (m_bStop || m_iNextBlock >= m_iBlockNum) {
                    return;
                }
                iBlock = m_iNextBlock++;
            }
            Compute(iBlock);
        }
    }

    // Waits for block iBlock, rethrows its failure, or returns it for writing. While the block is not
    // ready the writing thread computes the next free block itself rather than sleep: it is one of
    // the run's threads, not one more beside them. A block that stopped on a CError is returned with
    // the error in pEnding: the caller writes what the block holds, then rethrows it.
    CRowBlock& WaitFor(size_t iBlock, std::exception_ptr& pEnding)
    {
        CSlot& slot = m_vSlots[iBlock % m_vSlots.size()];
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!slot.m_bReady) {
            if (m_iNextBlock < m_iBlockNum && m_iNextBlock < m_iWritten + m_vSlots.size()) {
                const size_t iOwnBlock = m_iNextBlock++;
                lock.unlock();
                Compute(iOwnBlock);
                lock.lock();
            } else {
                m_cvReady.wait(lock);
            }
        }
        if (slot.m_pError && !slot.m_bPartial) {
            std::rethrow_exception(slot.m_pError);
        }
        pEnding = slot.m_pError;
        return slot.m_block;
    }

    void Written(size_t iBlock)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vSlots[iBlock % m_vSlots.size()].m_bReady = false;
            m_iWritten = iBlock + 1;
        }
        m_cvFree.notify_all();
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_cvFree.notify_all();
    }

private:
    // Computes block iBlock into its slot; a failure is kept there for the writer.
    void Compute(size_t iBlock)
    {
        CSlot& slot = m_vSlots[iBlock % m_vSlots.size()];
        SetBlockRange(slot.m_block, iBlock, m_iBlockSize, m_iItemNum);
        try {
            m_fnCompute(slot.m_block);
        } catch (const CError& error) {
            slot.m_pError = std::current_exception();
            slot.m_bPartial = !error.IsToolInput();
        } catch (...) {
            slot.m_pError = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot.m_bReady = true;
        }
        m_cvReady.notify_all();
    }

    struct CSlot {
        CRowBlock m_block;
        bool m_bReady = false;
        std::exception_ptr m_pError;
        // The block holds the items computed before its error, to be written before it is rethrown.
        bool m_bPartial = false;
    };

    const size_t m_iItemNum;
    const size_t m_iBlockSize;
    const size_t m_iBlockNum;
    std::vector<CSlot> m_vSlots;
    const BlockComputeFn& m_fnCompute;

    std::mutex m_mutex;
    std::condition_variable m_cvFree;
    std::condition_variable m_cvReady;
    size_t m_iNextBlock = 0;
    size_t m_iWritten = 0;
    bool m_bStop = false;
};

// Stops and joins the workers however the writer leaves (normally or by an exception).
class CWorkerGroup {
public:
    explicit CWorkerGroup(CBlockRing& ring) : m_ring(ring) {}
    CWorkerGroup(const CWorkerGroup&) = delete;
    CWorkerGroup& operator=(const CWorkerGroup&) = delete;
    ~CWorkerGroup()
    {
        m_ring.Stop();
        for (std::thread& thread : m_vThreads) {
            thread.join();
        }
    }
    // Starts up to iWorkerNum workers and returns how many the system gave.
    size_t Start(size_t iWorkerNum)
    {
        try {
            for (size_t i = 0; i < iWorkerNum; ++i) {
                m_vThreads.emplace_back([this] { m_ring.Work(); });
            }
        } catch (const std::system_error&) {
            // Fewer threads than asked (a process or system limit): those started do all the work.
        }
        return m_vThreads.size();
    }

private:
    CBlockRing& m_ring;
    std::vector<std::thread> m_vThreads;
};

} // namespace

void RunOrderedBlocks(size_t iItemNum, size_t iBlockSize, int iThreadNum, const BlockComputeFn& fnCompute,
                      const BlockWriteFn& fnWrite)
{
    iBlockSize = std::max<size_t>(iBlockSize, 1);
    const size_t iBlockNum = (iItemNum + iBlockSize - 1) / iBlockSize;
    const size_t iThreads = std::min(static_cast<size_t>(std::max(iThreadNum, 1)), iBlockNum);
    if (iThreads <= 1) {
        RunBlocksInline(iItemNum, iBlockSize, iBlockNum, fnCompute, fnWrite);
        return;
    }
    // The calling thread writes and, while it waits, computes: iThreads threads in all, so that
    // writing never competes with as many workers as there are cores.
    CBlockRing ring(iItemNum, iBlockSize, iBlockNum, 2 * iThreads, fnCompute);
    CWorkerGroup workers(ring);
    if (workers.Start(iThreads - 1) == 0) {
        // No thread could be started: the calling thread computes the blocks itself.
        RunBlocksInline(iItemNum, iBlockSize, iBlockNum, fnCompute, fnWrite);
        return;
    }
    for (size_t b = 0; b < iBlockNum; ++b) {
        std::exception_ptr pEnding;
        fnWrite(ring.WaitFor(b, pEnding));
        if (pEnding) {
            std::rethrow_exception(pEnding);
        }
        ring.Written(b);
    }
}

int AvailableCoreNum()
{
    cpu_set_t cpuSet;
    CPU_ZERO(&cpuSet);
    if (sched_getaffinity(0, sizeof(cpuSet), &cpuSet) == 0) {
        const int iCount = CPU_COUNT(&cpuSet);
        if (iCount > 0) {
            return iCount;
        }
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
