// The bookkeeping the tests' counting allocators share: which requests are
// refused, and which blocks are live. Callers hold `mutex` around every use.
#pragma once
#include <cstddef>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace SornTest {

struct BlockLedger {
    mutable std::mutex mutex; // guards everything below
    std::unordered_set<void*> live;
    long requests = 0;
    long allocations = 0;
    long failures = 0;
    long frees = 0;
    long foreignFrees = 0;
    long failAt = -1;   // request index refused once, or -1
    long failFrom = -1; // first of the request indexes all refused, or -1
    std::vector<std::size_t> failedSizes;

    /// Counts a request and answers whether it is refused.
    bool Refuse(std::size_t size)
    {
        const long index = requests++;
        if (index != failAt && (failFrom < 0 || index < failFrom))
            return false;
        ++failures;
        failedSizes.push_back(size);
        return true;
    }
    /// Records a block handed out; null is ignored.
    void Taken(void* block)
    {
        if (!block)
            return;
        live.insert(block);
        ++allocations;
    }
    /// Records a block given back; false when it was not live (a double free or a foreign block).
    bool Given(void* block)
    {
        if (live.erase(block) == 0) {
            ++foreignFrees;
            return false;
        }
        ++frees;
        return true;
    }

    /// Request index (counted from now on) refused once.
    void FailAt(long index) { failAt = requests + index; }
    /// Every request from index (counted from now on) refused.
    void FailFrom(long index) { failFrom = requests + index; }
    void FailNothing() { failAt = failFrom = -1; }
};

} // namespace SornTest
