/*
 * The DLL side of the probe: a class with virtual functions, functions that throw, and objects
 * with static, thread-local and function-local lifetime, each returning something a host can
 * check. Registry keeps its counts behind a pointer to Names, while the free functions expose
 * state that belongs to one loaded copy of the module.
 */
#include "Registry.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// Built by the DLL's start-up code, destroyed when the DLL is unloaded.
const std::string greetingText = std::string("hello from ") + "the probe DLL";

// Does nothing on unload until watchUnload has stored an address.
struct UnloadWatch {
    int* flag = nullptr;
    ~UnloadWatch()
    {
        if (flag)
            *flag = 1;
    }
};
UnloadWatch unloadWatch;

thread_local int callsOnThisThread = 0;

std::atomic<int> sharedBuilds{0};
struct SlowToBuild {
    SlowToBuild()
    {
        ++sharedBuilds;
        // Long enough for the other threads to arrive while it is being built.
        Sleep(50);
        // Set last, so that a thread let through too early would still read false.
        built = true;
    }
    bool built = false;
};

// Kept out of line so that the throw and the catch sit in different frames.
__declspec(noinline) std::vector<char> exhaust()
{
    // On 64-bit this is 2^63 - 1, the most libc++'s vector accepts, so the request reaches
    // operator new and fails with std::bad_alloc, not std::length_error.
    return std::vector<char>(SIZE_MAX / 2);
}
} // namespace

namespace Probe {

struct Registry::Names {
    std::map<std::string, int, std::less<>> counts;
};

Registry::Registry() : names(new Names) {}

Registry::~Registry()
{
    delete names;
}

int Registry::add(const char* name)
{
    // A new name starts at 0, so its first add returns 1.
    return ++names->counts[name];
}

int Registry::count(const char* name) const
{
    // Unlike operator[], find adds no entry for an unknown name.
    const auto found = names->counts.find(std::string(name));
    return found == names->counts.end() ? 0 : found->second;
}

bool Registry::survivesExhaustion() const
{
    try {
        return exhaust().empty();
    } catch (const std::bad_alloc&) {
        return true;
    }
}

int Registry::countVirtually(const char* name) const
{
    // Unqualified, so that an override is called.
    return count(name);
}

void throwLengthError()
{
    std::string text;
    text.resize(text.max_size() + 1);
}

void throwBadAlloc()
{
    exhaust();
}

bool usesCompiledLibcxx()
{
    static std::mutex mutex;
    // Outlives the call while calls does not: only the first call in a process can count 1 and
    // return true.
    static std::once_flag once;
    int calls = 0;
    for (int i = 0; i < 2; ++i) {
        const std::lock_guard<std::mutex> hold(mutex);
        std::call_once(once, [&] { ++calls; });
    }
    std::ostringstream text;
    text << 42 << ' ' << 2.5;
    std::unordered_map<std::string, int> byName;
    for (int i = 0; i < 100; ++i)
        byName[std::to_string(i)] = i;
    return calls == 1 && text.str() == "42 2.5" &&
           std::filesystem::path("assets/lamp.xml").filename().string() == "lamp.xml" && byName.at("57") == 57;
}

const char* greeting()
{
    return greetingText.c_str();
}

void watchUnload(int* flag)
{
    // The pointee must still exist at unload.
    unloadWatch.flag = flag;
}

} // namespace Probe

Probe::Registry* CreateRegistry()
{
    // The caller owns the object.
    return new Probe::Registry;
}

int CallsOnThisThread()
{
    return ++callsOnThisThread;
}

int SharedStaticBuilds()
{
    // The first caller builds it while others wait here.
    static const SlowToBuild shared;
    return shared.built ? sharedBuilds.load() : 0;
}
