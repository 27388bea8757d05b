#include "KelSorn/os/DynamicLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Kel {
namespace Native {

#if defined(_WIN32)

namespace {

// A UTF-8 path as UTF-16 with backslashes only: the loader's search flags want
// fully qualified paths in that form, and hosts may write forward slashes.
std::wstring WidePath(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

std::string Narrow(const wchar_t* text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &narrow[0], size, nullptr, nullptr);
    return narrow;
}

// The system's text for an error code, without its closing line break.
std::string SystemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message = length ? Narrow(text, static_cast<int>(length)) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

} // namespace

void* OpenLibrary(const std::string& path, std::string* reason, bool* isFile) noexcept
{
    if (isFile)
        *isFile = IsRegularFile(path);
    try {
        const std::wstring wide = WidePath(path);
        if (wide.empty()) {
            if (reason)
                *reason = "the path cannot be converted to UTF-16";
            return nullptr;
        }
        // Dependencies are looked for beside the library itself, then in the
        // system folders; never in the current folder. No error dialog.
        const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        HMODULE module = LoadLibraryExW(wide.c_str(), nullptr,
                                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        const DWORD code = module ? 0 : GetLastError();
        SetErrorMode(previous);
        if (!module && reason)
            *reason = SystemMessage(code);
        return module;
    } catch (...) {
        return nullptr;
    }
}

void* FindLoadedLibrary(const char* fileName) noexcept
{
    try {
        if (!fileName || !*fileName || std::strpbrk(fileName, "\\/:"))
            return nullptr;
        // A bare name is matched against the loaded modules' base names only;
        // the reference taken keeps the module loaded, as nothing is unloaded.
        HMODULE module = nullptr;
        return GetModuleHandleExW(0, WidePath(fileName).c_str(), &module) ? module : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void* FindSymbol(void* library, const char* name) noexcept
{
    if (!library || !name)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool IsLibraryLoaded(const std::string& path) noexcept
{
    try {
        HMODULE module = nullptr;
        return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, WidePath(path).c_str(), &module) &&
               module;
    } catch (...) {
        return false;
    }
}

std::string FolderOfBinary(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return std::string();
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        if (length < buffer.size()) {
            std::string path = Narrow(buffer.data(), static_cast<int>(length));
            const std::size_t slash = path.find_last_of("\\/");
            return slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool IsRegularFile(const std::string& path) noexcept
{
    try {
        const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    } catch (...) {
        return false;
    }
}

bool IsAbsolutePath(const std::string& path) noexcept
{
    // A drive letter with a separator, or a UNC path.
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        return true;
    return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

#else

namespace {

bool ReadAt(int fd, void* into, std::size_t size, off_t offset) noexcept
{
    return pread(fd, into, size, offset) == static_cast<ssize_t>(size);
}

/// Bytes read from the start of a library at once: its ELF header and, in
/// every library a linker writes, its program headers right behind it.
constexpr std::size_t kHeadBytes = 4096;

// Whether each load segment among count program headers at table lies within size bytes.
bool SegmentsFit(const unsigned char* table, std::size_t count, std::uint64_t size) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, table + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return false;
    }
    return true;
}

// The loader maps a library's load segments straight from the file and faults
// (SIGBUS) on the first page a segment has beyond the end of the file, as in a
// copy cut short. Such a file, and anything but a 64-bit ELF file, is refused
// before the loader sees it. This guards against truncation, not against a
// crafted file. The path is looked at before it is opened (opening a device
// can act on it); isFile tells whether it names a regular file.
bool LoadSegmentsLieInFile(const std::string& path, bool& isFile) noexcept
{
    struct stat status {};
    isFile = stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    if (!isFile)
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    unsigned char head[kHeadBytes];
    const ssize_t got = pread(fd, head, sizeof head, 0);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    Elf64_Ehdr header{};
    bool fit = got >= static_cast<ssize_t>(sizeof header);
    if (fit)
        std::memcpy(&header, head, sizeof header);
    fit = fit && header.e_ident[EI_MAG0] == ELFMAG0 && header.e_ident[EI_MAG1] == ELFMAG1 &&
          header.e_ident[EI_MAG2] == ELFMAG2 && header.e_ident[EI_MAG3] == ELFMAG3 &&
          header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_phentsize == sizeof(Elf64_Phdr) &&
          header.e_phoff <= size && header.e_phnum <= (size - header.e_phoff) / sizeof(Elf64_Phdr);
    // The program headers from the bytes at hand; those beyond them, if any,
    // read in pieces of at most kHeadBytes.
    std::uint64_t offset = header.e_phoff;
    std::size_t left = fit ? header.e_phnum : 0;
    const auto held = static_cast<std::uint64_t>(got > 0 ? got : 0);
    while (fit && left > 0) {
        unsigned char piece[kHeadBytes];
        std::size_t count = offset < held ? static_cast<std::size_t>((held - offset) / sizeof(Elf64_Phdr)) : 0;
        const unsigned char* const table = count > 0 ? head + offset : piece;
        count = std::min(count > 0 ? count : sizeof piece / sizeof(Elf64_Phdr), left);
        fit = (table != piece || ReadAt(fd, piece, count * sizeof(Elf64_Phdr), static_cast<off_t>(offset))) &&
              SegmentsFit(table, count, size);
        offset += count * sizeof(Elf64_Phdr);
        left -= count;
    }
    close(fd);
    return fit;
}

} // namespace

void* OpenLibrary(const std::string& path, std::string* reason, bool* isFile) noexcept
{
    try {
        bool regular = false;
        const bool fit = LoadSegmentsLieInFile(path, regular);
        if (isFile)
            *isFile = regular;
        if (!fit) {
            if (reason)
                *reason = "not a shared library whose load segments lie inside the file";
            return nullptr;
        }
        void* const library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library && reason) {
            const char* const message = dlerror();
            *reason = message ? message : "the loader gave no reason";
        }
        return library;
    } catch (...) {
        return nullptr; // the reason could not be kept
    }
}

namespace {

struct LoadedSearch {
    const char* fileName;
    std::string path; // the first loaded object's path whose last component is fileName
};

int MatchLoaded(dl_phdr_info* info, std::size_t, void* data) noexcept
{
    auto* const search = static_cast<LoadedSearch*>(data);
    const char* const name = info->dlpi_name;
    const char* const slash = name ? std::strrchr(name, '/') : nullptr;
    if (!slash || std::strcmp(search->fileName, slash + 1) != 0)
        return 0;
    try {
        search->path = name;
    } catch (...) {
        return 0;
    }
    return 1;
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
    try {
        LoadedSearch search{fileName, std::string()};
        if (!dl_iterate_phdr(&MatchLoaded, &search))
            return nullptr;
        return dlopen(search.path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    } catch (...) {
        return nullptr;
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

std::string FolderOfBinary(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsRegularFile(const std::string& path) noexcept
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsAbsolutePath(const std::string& path) noexcept { return !path.empty() && path[0] == '/'; }

#endif

} // namespace Native
} // namespace Kel
