// The probe's DLL interface: an exported class with virtual functions, so a
// host reaches it through the vtable and through the decorated names of the
// MSVC C++ ABI.
#pragma once

#ifdef PROBE_EXPORTS
#define PROBE_API __declspec(dllexport)
#else
#define PROBE_API __declspec(dllimport)
#endif

namespace Probe {

/// Counts names; keeps them in a std::map keyed by std::string inside the DLL.
class PROBE_API Registry {
public:
    Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    virtual ~Registry();

    /// Counts one more use of name and answers the new count.
    virtual int add(const char* name);
    /// How often name was added; 0 for a name never added.
    virtual int count(const char* name) const;
    /// Asks a frame below for more memory than there is; true when that frame's std::bad_alloc was caught here.
    virtual bool survivesExhaustion() const;

    /// Calls count through the vtable, so a host's override answers.
    int countVirtually(const char* name) const;

private:
    struct Names;
    Names* names;
};

/// Throws std::length_error from libc++'s std::string, for the caller to catch.
PROBE_API void throwLengthError();
/// Throws std::bad_alloc from operator new, for the caller to catch.
PROBE_API void throwBadAlloc();
/// The text of a static std::string built by the DLL's start-up code.
PROBE_API const char* greeting();
/// Uses parts of libc++ that live in its compiled library: std::mutex, std::call_once, streams, std::filesystem::path, std::unordered_map; true when each answers as it should.
PROBE_API bool usesCompiledLibcxx();
/// Where the destructor of a static object writes 1 when the DLL is unloaded; null leaves it alone.
PROBE_API void watchUnload(int* flag);

} // namespace Probe

extern "C" {
/// What the host finds with GetProcAddress after LoadLibraryW.
PROBE_API Probe::Registry* CreateRegistry();
typedef Probe::Registry* (*CreateRegistryFunction)();
/// Counts calls on the calling thread in a thread_local: 1 on a thread's first call.
PROBE_API int CallsOnThisThread();
/// Waits for a function-local static whose constructor is slow; how often it was constructed, 0 if not yet.
PROBE_API int SharedStaticBuilds();
}
