// libxml2's memory functions replaced by counting, failing ones, so tests see
// every block the parser takes and make its requests fail as CountingAllocator
// does for the object model. Install() must run before libxml2's first use in
// the process, so that every block it frees was counted.
#pragma once
#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "tests/support/BlockLedger.h"

namespace SornTest {

class XmlAllocator {
public:
    /// Hands libxml2 the counting functions; true when it took them.
    static bool Install() { return xmlMemSetup(Free, Malloc, Realloc, Strdup) == 0; }

    /// Counts from here on: requests from 0, live blocks from those live now.
    XmlAllocator()
    {
        BlockLedger& ledger = Get();
        std::lock_guard<std::mutex> lock(ledger.mutex);
        ledger.FailNothing();
        mRequestsBase = ledger.requests;
        mFailuresBase = ledger.failures;
        mLiveBase = static_cast<long>(ledger.live.size());
        mForeignBase = ledger.foreignFrees;
        ledger.failedSizes.clear();
    }
    ~XmlAllocator() { FailNothing(); }

    XmlAllocator(const XmlAllocator&) = delete;
    XmlAllocator& operator=(const XmlAllocator&) = delete;

    void FailAt(long index) { Locked([&](BlockLedger& l) { l.FailAt(index); }); }
    void FailFrom(long index) { Locked([&](BlockLedger& l) { l.FailFrom(index); }); }
    void FailNothing() { Locked([](BlockLedger& l) { l.FailNothing(); }); }

    long Requests() const { return Locked([](BlockLedger& l) { return l.requests; }) - mRequestsBase; }
    long Failures() const { return Locked([](BlockLedger& l) { return l.failures; }) - mFailuresBase; }
    long Live() const
    {
        return Locked([](BlockLedger& l) { return static_cast<long>(l.live.size()); }) - mLiveBase;
    }
    long ForeignFrees() const { return Locked([](BlockLedger& l) { return l.foreignFrees; }) - mForeignBase; }
    std::vector<std::size_t> FailedSizes() const
    {
        return Locked([](BlockLedger& l) { return l.failedSizes; });
    }

private:
    // Never destroyed: libxml2 may free blocks while the process exits.
    static BlockLedger& Get()
    {
        static BlockLedger* const ledger = new BlockLedger;
        return *ledger;
    }

    template <class Use>
    static auto Locked(Use use) -> decltype(use(Get()))
    {
        BlockLedger& ledger = Get();
        std::lock_guard<std::mutex> lock(ledger.mutex);
        return use(ledger);
    }

    static void* Malloc(std::size_t size)
    {
        BlockLedger& ledger = Get();
        std::lock_guard<std::mutex> lock(ledger.mutex);
        if (ledger.Refuse(size))
            return nullptr;
        void* block = std::malloc(size ? size : 1);
        ledger.Taken(block);
        return block;
    }

    static void* Realloc(void* block, std::size_t size)
    {
        BlockLedger& ledger = Get();
        std::lock_guard<std::mutex> lock(ledger.mutex);
        if (ledger.Refuse(size))
            return nullptr; // the old block stays live
        if (block)
            ledger.Given(block);
        void* grown = std::realloc(block, size ? size : 1);
        ledger.Taken(grown ? grown : block);
        return grown;
    }

    static void Free(void* block)
    {
        if (!block)
            return;
        {
            BlockLedger& ledger = Get();
            std::lock_guard<std::mutex> lock(ledger.mutex);
            ledger.Given(block); // not counted: freed all the same, it is a malloc block
        }
        std::free(block);
    }

    static char* Strdup(const char* text)
    {
        const std::size_t size = std::strlen(text) + 1;
        char* copy = static_cast<char*>(Malloc(size));
        return copy ? static_cast<char*>(std::memcpy(copy, text, size)) : nullptr;
    }

    long mRequestsBase = 0;
    long mFailuresBase = 0;
    long mLiveBase = 0;
    long mForeignBase = 0;
};

} // namespace SornTest
