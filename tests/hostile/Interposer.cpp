// Preloaded into a helper (LD_PRELOAD) to play a hostile system without
// needing one. Each behaviour is off unless its variable is set:
//   SORN_TEST_THREADS_ALLOWED=N  only N threads start; pthread_create then
//                                fails with EAGAIN, as under a process or
//                                cgroup thread limit
//   SORN_TEST_THREADS_OUT_OF_MEMORY=1
//                                every operator new on a thread started after
//                                it is read throws std::bad_alloc, as when the
//                                memory runs out while threads work
//   SORN_TEST_SWAPPED=NAME       a listing calls the entry NAME a folder,
//                                whatever it is, as when a folder is swapped
//                                for a link between listing and opening
//   SORN_TEST_FAULT_...          the file-system and loader calls counted,
//                                logged and failed at will (FaultInjection.cpp)
// POSIX only. Under a sanitizer the runtime's own interceptors come first; most
// of them call on into these (ThreadSanitizer's fstat does not).
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/hostile/FaultInjection.h"

namespace {

std::atomic<long> gStarted{0};
thread_local bool tOutOfMemory = false; // operator new throws on this thread

// What a thread that is to run out of memory starts with.
struct Start {
    void* (*start)(void*);
    void* argument;
};

void* StartOutOfMemory(void* started)
{
    const Start start = *static_cast<Start*>(started);
    std::free(started);
    tOutOfMemory = true;
    return start.start(start.argument);
}

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

template <class Entry>
Entry* Swapped(Entry* entry)
{
    const char* const name = std::getenv("SORN_TEST_SWAPPED");
    if (entry && name && std::strcmp(entry->d_name, name) == 0)
        entry->d_type = DT_DIR;
    return entry;
}

} // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = Next<Create>("pthread_create");
    if (const char* const allowed = std::getenv("SORN_TEST_THREADS_ALLOWED"))
        if (gStarted.fetch_add(1) >= std::atol(allowed))
            return EAGAIN;
    if (std::getenv("SORN_TEST_THREADS_OUT_OF_MEMORY")) {
        auto* const started = static_cast<Start*>(std::malloc(sizeof(Start)));
        if (!started)
            return EAGAIN;
        *started = {start, argument};
        const int failed = next(thread, attributes, StartOutOfMemory, started);
        if (failed)
            std::free(started);
        return failed;
    }
    return next(thread, attributes, start, argument);
}

} // extern "C"

void* operator new(std::size_t size)
{
    void* const memory = tOutOfMemory ? nullptr : std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

extern "C" {

dirent* readdir(DIR* folder)
{
    static const auto next = Next<dirent* (*)(DIR*)>("readdir");
    if (SornFault::Fails("readdir", SornFault::OfDescriptor(dirfd(folder))))
        return nullptr;
    return Swapped(next(folder));
}

dirent64* readdir64(DIR* folder)
{
    static const auto next = Next<dirent64* (*)(DIR*)>("readdir64");
    if (SornFault::Fails("readdir", SornFault::OfDescriptor(dirfd(folder))))
        return nullptr;
    return Swapped(next(folder));
}

} // extern "C"
