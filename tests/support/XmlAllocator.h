// libxml2's memory functions replaced by counting, failing ones, so tests see
// every block the parser takes and make its requests fail as CountingAllocator
// does for the object model. Install() must run before libxml2's first use in
// the process, so that every block it frees was counted.
#pragma once
#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace SornTest {

class XmlAllocator {
public:
    /// Hands libxml2 the counting functions; true when it took them.
    static bool Install() { return xmlMemSetup(Free, Malloc, Realloc, Strdup) == 0; }

    /// Counts from here on: requests from 0, live blocks from those live now.
    XmlAllocator()
    {
        State& state = Get();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.failAt = state.failFrom = -1;
        mRequestsBase = state.requests;
        mFailuresBase = state.failures;
        mLiveBase = static_cast<long>(state.live.size());
        mForeignBase = state.foreignFrees;
        state.failedSizes.clear();
    }
    ~XmlAllocator() { FailNothing(); }

    XmlAllocator(const XmlAllocator&) = delete;
    XmlAllocator& operator=(const XmlAllocator&) = delete;

    void FailAt(long index) { Set([&](State& s) { s.failAt = s.requests + index; }); }
    void FailFrom(long index) { Set([&](State& s) { s.failFrom = s.requests + index; }); }
    void FailNothing() { Set([](State& s) { s.failAt = s.failFrom = -1; }); }

    long Requests() const { return Read([](const State& s) { return s.requests; }) - mRequestsBase; }
    long Failures() const { return Read([](const State& s) { return s.failures; }) - mFailuresBase; }
    long Live() const { return Read([](const State& s) { return static_cast<long>(s.live.size()); }) - mLiveBase; }
    long ForeignFrees() const { return Read([](const State& s) { return s.foreignFrees; }) - mForeignBase; }
    std::vector<std::size_t> FailedSizes() const
    {
        State& state = Get();
        std::lock_guard<std::mutex> lock(state.mutex);
        return state.failedSizes;
    }

private:
    struct State {
        std::mutex mutex; // guards everything below
        std::unordered_set<void*> live;
        long requests = 0;
        long failures = 0;
        long foreignFrees = 0;
        long failAt = -1;
        long failFrom = -1;
        std::vector<std::size_t> failedSizes;
    };

    // Never destroyed: libxml2 may free blocks while the process exits.
    static State& Get()
    {
        static State* const state = new State;
        return *state;
    }

    template <class Change>
    static void Set(Change change)
    {
        State& state = Get();
        std::lock_guard<std::mutex> lock(state.mutex);
        change(state);
    }

    template <class Reader>
    static long Read(Reader reader)
    {
        State& state = Get();
        std::lock_guard<std::mutex> lock(state.mutex);
        return reader(state);
    }

    // Whether the next request is refused; counts it either way. The caller holds the lock.
    static bool Refuse(State& state, std::size_t size)
    {
        const long index = state.requests++;
        if (index != state.failAt && (state.failFrom < 0 || index < state.failFrom))
            return false;
        ++state.failures;
        state.failedSizes.push_back(size);
        return true;
    }

    static void* Malloc(std::size_t size)
    {
        State& state = Get();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Refuse(state, size))
            return nullptr;
        void* block = std::malloc(size ? size : 1);
        if (block)
            state.live.insert(block);
        return block;
    }

    static void* Realloc(void* block, std::size_t size)
    {
        State& state = Get();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Refuse(state, size))
            return nullptr; // the old block stays live
        if (block && state.live.erase(block) == 0)
            ++state.foreignFrees;
        void* grown = std::realloc(block, size ? size : 1);
        if (grown)
            state.live.insert(grown);
        else if (block)
            state.live.insert(block);
        return grown;
    }

    static void Free(void* block)
    {
        if (!block)
            return;
        State& state = Get();
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            if (state.live.erase(block) == 0)
                ++state.foreignFrees; // not counted: freed all the same, it is a malloc block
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
