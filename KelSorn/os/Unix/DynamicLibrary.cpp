#include "KelSorn/os/DynamicLibrary.h"

#include <dlfcn.h>

// Finding a loaded library by its own path walks the loader's list of objects.
#if __has_include(<link.h>)
#include <link.h>
#define KEL_NATIVE_ITERATE_OBJECTS 1
#endif

#include <climits>
#include <cstring>

#include "KelSorn/os/Unix/ElfSegments.h"

namespace Kel {
namespace Native {

#if defined(KEL_NATIVE_ITERATE_OBJECTS)

namespace {

// The first loaded object whose path's last component is fileName, its path
// copied into a buffer of the caller's stack: no heap block is taken.
struct LoadedSearch {
    const char* fileName;
    char path[PATH_MAX];
};

int MatchLoaded(dl_phdr_info* info, std::size_t, void* data) noexcept
{
    auto* const search = static_cast<LoadedSearch*>(data);
    const char* const name = info->dlpi_name;
    const char* const slash = name ? std::strrchr(name, '/') : nullptr;
    if (!slash || std::strcmp(search->fileName, slash + 1) != 0)
        return 0;
    const std::size_t length = std::strlen(name);
    if (length >= sizeof search->path)
        return 0; // no path of the loader's own is this long
    std::memcpy(search->path, name, length + 1);
    return 1;
}

int MatchPath(dl_phdr_info* info, std::size_t, void* data) noexcept
{
    return info->dlpi_name && std::strcmp(info->dlpi_name, static_cast<const char*>(data)) == 0;
}

// The loaded object whose own path is path, taken by that path: the loader
// matches it by name before it would open anything. Null when none is.
void* LoadedFromPath(const char* path) noexcept
{
    if (!*path || !dl_iterate_phdr(&MatchPath, const_cast<char*>(path)))
        return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

} // namespace

void* FindLoadedLibrary(const char* fileName) noexcept
{
    // dlopen of a bare name, even with RTLD_NOLOAD, walks the library search
    // path and opens what it finds there, and an open of a FIFO planted on it
    // never returns. So the loaded objects are matched by their own paths, and
    // the one found is taken by its full path, which the loader answers from
    // its list without opening anything.
    if (!fileName || !*fileName || std::strchr(fileName, '/'))
        return nullptr;
    LoadedSearch search;
    search.fileName = fileName;
    if (!dl_iterate_phdr(&MatchLoaded, &search))
        return nullptr;
    return dlopen(search.path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

#else

namespace {

// Without the loader's list every library is read before it is loaded.
void* LoadedFromPath(const char*) noexcept { return nullptr; }

} // namespace

// Without the loader's list no loaded library is found by name: a bare name
// handed to dlopen would search folders, which this must never do.
void* FindLoadedLibrary(const char*) noexcept { return nullptr; }

#endif

void* OpenLibrary(const char* path, std::string* reason, bool* isFile) noexcept
{
    if (!path)
        path = "";
    try {
        const LibraryLook look = LookAtLibrary(path);
        if (isFile)
            *isFile = look.isFile || look.failed.call;
        if (look.failed.call) {
            if (reason)
                *reason = "cannot be looked at: " + Describe(look.failed);
            return nullptr;
        }
        // A library loaded from this very path is answered from the loader's
        // list, which maps nothing of the file again: the file is not read.
        if (look.isFile)
            if (void* const loaded = LoadedFromPath(path))
                return loaded;
        SystemError unread;
        if (!LoadSegmentsLieInFile(path, look, &unread)) {
            if (reason)
                *reason = unread.call ? "cannot be read: " + Describe(unread)
                                      : "not a shared library whose load segments lie inside the file";
            return nullptr;
        }
        void* const library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!library && reason) {
            const char* const message = dlerror();
            *reason = message ? message : "the loader gave no reason";
        }
        return library;
    } catch (...) {
        return nullptr; // the reason could not be kept
    }
}

void* FindSymbol(void* library, const char* name) noexcept
{
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

bool IsLibraryLoaded(const std::string& path) noexcept
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library)
        return false;
    dlclose(library); // drops only the reference RTLD_NOLOAD took
    return true;
}

} // namespace Native
} // namespace Kel
