// Uses the probe DLL twice: Probe.dll through its import library, and a copy
// under another name (ProbePlugin.dll) through LoadLibraryW and
// GetProcAddress. Prints one line per check; exits 1 when any check fails.
#include "Registry.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace {
// A plain int is enough because only the main thread calls check; worker threads hand back a bool
// instead.
int failures = 0;

// A failure is counted and the run goes on, so one run reports as many checks as it can reach.
void check(bool passed, const char* what)
{
    std::printf("%s: %s\n", passed ? "ok" : "FAIL", what);
    if (!passed)
        ++failures;
}

// A host class overriding a virtual function of the DLL's class.
class FixedRegistry : public Probe::Registry {
public:
    // 42 can't be mistaken for a real count: nothing is added to a FixedRegistry here, so the
    // DLL's own count would give 0.
    int count(const char*) const override { return 42; }
};

// Built by the executable's start-up code.
const std::string hostText = std::string("host ") + "static";

// Calls the DLL's object through raw vtable slots, as a peer compiled by
// Microsoft's compiler would: one slot for the destructor (the scalar deleting
// one, taking a flag that says whether to free), then the functions in
// declaration order.
bool hasMicrosoftVtable(Probe::Registry* registry)
{
    using Add = int (*)(Probe::Registry*, const char*);
    using Count = int (*)(const Probe::Registry*, const char*);
    using ScalarDeletingDestructor = void* (*)(Probe::Registry*, unsigned);
    // The object's first word points to its vtable, which is read here as an array of untyped
    // function pointers.
    void* const* const slots = *reinterpret_cast<void* const* const*>(registry);
    // Expects a registry without a "slot" entry, whose first add returns 1; the count below relies
    // on this call having come first.
    const bool added = reinterpret_cast<Add>(slots[1])(registry, "slot") == 1;
    const bool counted = reinterpret_cast<Count>(slots[2])(registry, "slot") == 1;
    // Flag 1 destroys the object and frees its memory. This function therefore consumes the
    // registry, and the caller must not use or delete it afterwards.
    reinterpret_cast<ScalarDeletingDestructor>(slots[0])(registry, 1);
    return added && counted;
}

void useImported()
{
    Probe::Registry* const registry = CreateRegistry();
    // The calls run from left to right and build on each other: lamp reaches 2, while tile starts
    // at 1 on its own. The count below needs both lamp calls to have happened.
    check(registry->add("lamp") == 1 && registry->add("lamp") == 2 && registry->add("tile") == 1,
          "imported: add counts through the vtable");
    check(registry->count("lamp") == 2 && registry->count("none") == 0, "imported: count reads the DLL's std::map");
    check(registry->survivesExhaustion(), "imported: std::bad_alloc thrown and caught across a frame in the DLL");
    check(typeid(*registry) == typeid(Probe::Registry), "imported: typeid of the DLL's object is the host's");
    // The object is a plain Registry, so the cast has to give null; the same cast on a
    // FixedRegistry succeeds further down.
    check(dynamic_cast<FixedRegistry*>(registry) == nullptr, "imported: dynamic_cast to a host class fails");
    delete registry;
    // Needs a fresh registry, because the one above is deleted and the slot check destroys what it
    // is given.
    check(hasMicrosoftVtable(CreateRegistry()), "imported: vtable slots are destructor, add, count");

    FixedRegistry fixed;
    Probe::Registry* const base = &fixed;
    // The call goes from the host into the DLL and back out through the vtable to
    // FixedRegistry::count.
    check(fixed.countVirtually("any") == 42, "imported: the DLL calls the host's override");
    check(dynamic_cast<FixedRegistry*>(base) == &fixed, "imported: dynamic_cast finds the host class");

    bool caughtLength = false;
    try {
        Probe::throwLengthError();
    } catch (const std::logic_error& error) {
        // Reaching this handler means the base class was matched across the module boundary;
        // reading the message shows that the object arrived usable.
        caughtLength = std::strlen(error.what()) > 0;
    }
    check(caughtLength, "imported: std::length_error from the DLL caught as std::logic_error in the host");

    bool caughtAlloc = false;
    try {
        Probe::throwBadAlloc();
    } catch (const std::exception& error) {
        // typeid looks at the thrown object and not at the reference's type, so another exception
        // derived from std::exception would not pass.
        caughtAlloc = typeid(error) == typeid(std::bad_alloc);
    }
    check(caughtAlloc, "imported: std::bad_alloc from the DLL caught as std::exception in the host");

    // Called a single time on purpose of its result: a second call into the same DLL would return
    // false, since its once_flag is already spent.
    check(Probe::usesCompiledLibcxx(), "imported: std::mutex, call_once, streams, filesystem::path, unordered_map");
    check(std::strcmp(Probe::greeting(), "hello from the probe DLL") == 0, "imported: the DLL's static objects are built");
    check(hostText == "host static", "the host's static objects are built");
}

// Kept out of line so that the runtime's 128-bit helpers do the work, not the
// compiler's constant folding.
__declspec(noinline) __int128 quotientOf(__int128 dividend, __int128 divisor)
{
    // The divisor must not be zero, nor -1 with the smallest dividend, as C++ defines no result
    // for either; the cases below avoid both.
    return dividend / divisor;
}
__declspec(noinline) __int128 remainderOf(__int128 dividend, __int128 divisor)
{
    return dividend % divisor;
}
__declspec(noinline) unsigned __int128 unsignedQuotientOf(unsigned __int128 dividend, unsigned __int128 divisor)
{
    return dividend / divisor;
}
__declspec(noinline) unsigned __int128 unsignedRemainderOf(unsigned __int128 dividend, unsigned __int128 divisor)
{
    return dividend % divisor;
}

bool dividesInt128()
{
    // The cast comes before the shift because shifting an int by 100 places is undefined.
    const __int128 big = static_cast<__int128>(1) << 100;
    const __int128 two64 = static_cast<__int128>(1) << 64;
    struct Case {
        __int128 dividend, divisor, quotient, remainder;
    };
    // Operands past 64 bits and every combination of signs: the quotient
    // truncates toward zero, the remainder keeps the dividend's sign.
    const Case cases[] = {
        {big, static_cast<__int128>(1) << 36, two64, 0},
        {big + 5, two64, static_cast<__int128>(1) << 36, 5},
        {-big - 5, two64, -(static_cast<__int128>(1) << 36), -5},
        {big + 5, -two64, -(static_cast<__int128>(1) << 36), 5},
        {-big - 5, -two64, static_cast<__int128>(1) << 36, -5},
        {7, 2, 3, 1},
        {-7, 2, -3, -1},
        {5, big, 0, 5},
    };
    // In each case quotient * divisor + remainder gives the dividend back: for -big - 5 over two64
    // that is -2^36 * 2^64 - 5. The first mismatch ends the test, so the printed line does not
    // tell which case failed.
    for (const Case& c : cases) {
        if (quotientOf(c.dividend, c.divisor) != c.quotient || remainderOf(c.dividend, c.divisor) != c.remainder)
            return false;
    }
    // All ones over 2^100: 2^28 - 1, and 2^100 - 1 left over.
    const auto allOnes = ~static_cast<unsigned __int128>(0);
    // The unsigned type matters: as a signed number, all ones would be -1 and the quotient 0.
    const auto unsignedBig = static_cast<unsigned __int128>(big);
    return unsignedQuotientOf(allOnes, unsignedBig) == (static_cast<unsigned __int128>(1) << 28) - 1 &&
           unsignedRemainderOf(allOnes, unsignedBig) == unsignedBig - 1;
}

// Each thread counts its own calls and touches the DLL's function-local static.
DWORD WINAPI useFromThread(void* result)
{
    // A new thread's counter starts at zero, so its first two calls must give 1 and 2 whatever
    // other threads do.
    const bool ownCount = CallsOnThisThread() == 1 && CallsOnThisThread() == 2;
    // The DLL answers 0 for an object that is not finished, so 1 means both built once and
    // completely built.
    const bool builtOnce = SharedStaticBuilds() == 1;
    *static_cast<bool*>(result) = ownCount && builtOnce;
    return 0;
}

void useFromThreads()
{
    constexpr int threadCount = 4;
    HANDLE threads[threadCount] = {};
    bool results[threadCount] = {};
    for (int i = 0; i < threadCount; ++i)
        threads[i] = CreateThread(nullptr, 0, useFromThread, &results[i], 0, nullptr);
    // TRUE waits for all threads, which must be done before the results are read, as they write
    // into this function's array.
    WaitForMultipleObjects(threadCount, threads, TRUE, INFINITE);
    bool all = true;
    for (int i = 0; i < threadCount; ++i) {
        CloseHandle(threads[i]);
        all = all && results[i];
    }
    check(all, "threads: each has its own thread_local, the function-local static is built once");
    // Holds only while nothing earlier on the main thread calls CallsOnThisThread: the four
    // workers' calls must not show up here.
    check(CallsOnThisThread() == 1, "threads: the main thread's thread_local is its own");
}

void useLoaded()
{
    const HMODULE plugin = LoadLibraryW(L"ProbePlugin.dll");
    check(plugin != nullptr, "loaded: LoadLibraryW finds ProbePlugin.dll");
    if (!plugin)
        return;
    const auto create =
        reinterpret_cast<CreateRegistryFunction>(reinterpret_cast<void*>(GetProcAddress(plugin, "CreateRegistry")));
    // The copy has another file name and is loaded as a module of its own. Equal addresses would
    // mean that the imported DLL was being tested a second time.
    check(create != nullptr && create != &CreateRegistry, "loaded: GetProcAddress finds its own CreateRegistry");
    if (create) {
        Probe::Registry* const registry = create();
        check(registry->add("lamp") == 1 && registry->count("lamp") == 1, "loaded: add and count through the vtable");
        check(registry->survivesExhaustion(), "loaded: std::bad_alloc thrown and caught across a frame");
        check(typeid(*registry) == typeid(Probe::Registry), "loaded: typeid matches across modules");
        // Has to happen before FreeLibrary, because the destructor's code lives in the plugin.
        delete registry;
    }

    using WatchFunction = void (*)(int*);
    // The lookup needs the exact decorated name, which encodes namespace, parameter and return
    // type; a change to watchUnload's signature changes this string.
    const auto watch = reinterpret_cast<WatchFunction>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "?watchUnload@Probe@@YAXPEAH@Z")));
    check(watch != nullptr, "loaded: the decorated name ?watchUnload@Probe@@YAXPEAH@Z is exported");
    // The DLL keeps this address until it is unloaded, so the variable must outlive the
    // FreeLibrary call.
    int unloaded = 0;
    if (watch)
        watch(&unloaded);
    // Gives back the one reference taken above, so the module goes away and create and watch must
    // not be called any more.
    check(FreeLibrary(plugin) != 0, "loaded: FreeLibrary");
    check(unloaded == 1, "loaded: FreeLibrary destroys the DLL's static objects");
}
} // namespace

int main()
{
    // The stages run in turn even after failures, and the exit code sums them up at the end.
    useImported();
    check(dividesInt128(), "runtime: 128-bit division and remainder");
    useFromThreads();
    useLoaded();
    std::printf("%s\n", failures == 0 ? "probe passed" : "probe FAILED");
    return failures == 0 ? 0 : 1;
}
