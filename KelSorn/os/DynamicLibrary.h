// Loading shared libraries, behind a header that includes nothing from the OS.
// Linked into the translator library and the device stand-in.
#pragma once
#include <string>

namespace Kel {
namespace Native {

/// Loads the library at an absolute UTF-8 path with every symbol bound now and
/// kept local, so a library with an unresolved dependency is refused here, not
/// at its first call. Null on any failure, with the loader's own reason in
/// *reason when reason is given (left alone on success), or the call that
/// failed before the loader was asked ("cannot be read: pread: ..."). Nothing
/// is ever unloaded. When isFile is given, it is set to whether path names an
/// existing regular file, whatever the load's outcome, from the look the load
/// takes at the path anyway; a path that could not be looked at at all (the
/// reason says why) counts as one, since nothing tells that it is not. A
/// library this process has loaded from that very path is answered as loaded
/// while a regular file is there; the file is not read. Takes no heap block of
/// its own on POSIX unless reason is given.
void* OpenLibrary(const char* path, std::string* reason = nullptr, bool* isFile = nullptr) noexcept;
/// As above.
inline void* OpenLibrary(const std::string& path, std::string* reason = nullptr, bool* isFile = nullptr) noexcept
{
    return OpenLibrary(path.c_str(), reason, isFile);
}
/// The library of that bare file name (no folder) that this process has already
/// loaded, from wherever, held so that it stays; null when none is. Opens no
/// file, searches no folder, and takes no heap block on POSIX.
void* FindLoadedLibrary(const char* fileName) noexcept;
/// The exported symbol's address, or null.
void* FindSymbol(void* library, const char* name) noexcept;
/// A looked-up address as the function pointer it is (null stays null): the
/// one place where the cast is written.
template <class Function>
Function FunctionAt(void* address) noexcept
{
    return reinterpret_cast<Function>(address);
}
/// Whether the library at that path is loaded in this process.
bool IsLibraryLoaded(const std::string& path) noexcept;

} // namespace Native
} // namespace Kel
