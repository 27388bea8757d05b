#include "bench/AllocationCounters.h"

#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#include <psapi.h>

#include "tests/support/ImportTable.h"
#endif

namespace SornBench {

namespace {

// Per thread, so that counting costs threads running side by side no shared
// cache line; every count is read on the thread that made the allocations.
thread_local std::uint64_t tGlobal = 0;
thread_local std::uint64_t tObjectModel = 0;

#if defined(_WIN32)
// The C runtime's functions below count the program's blocks as well.
constexpr bool kCountsOperatorNew = false;
#else
constexpr bool kCountsOperatorNew = true;
#endif

void* Counted(std::size_t size) noexcept
{
    tGlobal += kCountsOperatorNew;
    return std::malloc(size ? size : 1);
}

void* CountedAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    tGlobal += kCountsOperatorNew;
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + align - 1) / align * align;
#if defined(_WIN32)
    return _aligned_malloc(rounded ? rounded : align, align);
#else
    return std::aligned_alloc(align, rounded ? rounded : align);
#endif
}

void ReleaseAligned(void* block) noexcept
{
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

#if defined(_WIN32)
// The C runtime's functions that take a heap block, each counted on the
// calling thread before it calls the original, which a module's import slot
// held when it was first hooked.
void*(__cdecl* gMalloc)(size_t);
void*(__cdecl* gCalloc)(size_t, size_t);
void*(__cdecl* gRealloc)(void*, size_t);
void*(__cdecl* gAlignedMalloc)(size_t, size_t);
void*(__cdecl* gAlignedRealloc)(void*, size_t, size_t);
char*(__cdecl* gStrdup)(const char*);
wchar_t*(__cdecl* gWcsdup)(const wchar_t*);

void* __cdecl HookedMalloc(size_t size) { ++tGlobal; return gMalloc(size); }
void* __cdecl HookedCalloc(size_t count, size_t size) { ++tGlobal; return gCalloc(count, size); }
void* __cdecl HookedRealloc(void* block, size_t size) { ++tGlobal; return gRealloc(block, size); }
void* __cdecl HookedAlignedMalloc(size_t size, size_t align) { ++tGlobal; return gAlignedMalloc(size, align); }
void* __cdecl HookedAlignedRealloc(void* block, size_t size, size_t align)
{
    ++tGlobal;
    return gAlignedRealloc(block, size, align);
}
char* __cdecl HookedStrdup(const char* text) { ++tGlobal; return gStrdup(text); }
wchar_t* __cdecl HookedWcsdup(const wchar_t* text) { ++tGlobal; return gWcsdup(text); }

struct Hook {
    const char* name;
    void* hooked;
    void** original; // set from the first slot hooked
};

template <class Function>
Hook HookOf(const char* name, Function hooked, Function& original)
{
    return {name, reinterpret_cast<void*>(hooked), reinterpret_cast<void**>(&original)};
}

// Points the module's import of each hooked function at its hook. A slot bound
// to another function than the first one hooked (another runtime's) is left alone.
void HookImports(HMODULE module)
{
    static const Hook hooks[] = {
        HookOf("malloc", HookedMalloc, gMalloc),
        HookOf("calloc", HookedCalloc, gCalloc),
        HookOf("realloc", HookedRealloc, gRealloc),
        HookOf("_aligned_malloc", HookedAlignedMalloc, gAlignedMalloc),
        HookOf("_aligned_realloc", HookedAlignedRealloc, gAlignedRealloc),
        HookOf("_strdup", HookedStrdup, gStrdup),
        HookOf("_wcsdup", HookedWcsdup, gWcsdup),
    };
    for (const Hook& hook : hooks) {
        const ULONG_PTR* const slot = SornTest::ImportSlot(module, nullptr, hook.name);
        if (!slot)
            continue;
        void* const bound = reinterpret_cast<void*>(*slot);
        if (!*hook.original)
            *hook.original = bound;
        if (bound == *hook.original)
            SornTest::PatchImport(module, nullptr, hook.name, hook.hooked);
    }
}

// Hooks every module loaded from the build's tree (the parent of this
// program's folder: bin/, the modules' folders), the program among them; the
// system's are left alone. Hooking a module twice changes nothing.
void HookBuildModules() noexcept
{
    static std::mutex hooking;
    const std::lock_guard<std::mutex> lock(hooking);
    wchar_t tree[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, tree, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return;
    // The folder above the program's own, with its backslash.
    wchar_t* slash = std::wcsrchr(tree, L'\\');
    if (!slash)
        return;
    *slash = L'\0';
    slash = std::wcsrchr(tree, L'\\');
    if (!slash)
        return;
    slash[1] = L'\0';
    const std::size_t treeLength = std::wcslen(tree);
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes))
        return;
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i) {
        wchar_t path[MAX_PATH];
        const DWORD got = GetModuleFileNameW(modules[i], path, MAX_PATH);
        if (got > treeLength && got < MAX_PATH && _wcsnicmp(path, tree, treeLength) == 0)
            HookImports(modules[i]);
    }
}
#endif

} // namespace

AllocationCount Allocations() noexcept
{
#if defined(_WIN32)
    HookBuildModules();
#endif
    return {tGlobal, tObjectModel};
}

CountingObjectAllocator::CountingObjectAllocator() noexcept : mPrevious(Kel::Objects::ObjModel::mDefaultAllocator)
{
    Kel::Objects::ObjModel::mDefaultAllocator = this;
}

// Remove nested allocators in reverse order: with A installed before B, destroying A first would
// leave B putting back a pointer to the dead A.
CountingObjectAllocator::~CountingObjectAllocator() { Kel::Objects::ObjModel::mDefaultAllocator = mPrevious; }

void* CountingObjectAllocator::Allocate(std::size_t size) noexcept
{
    ++tObjectModel;
    return std::malloc(size ? size : 1);
}

void CountingObjectAllocator::Free(void* block) noexcept { std::free(block); }

} // namespace SornBench

void* operator new(std::size_t size)
{
    if (void* block = SornBench::Counted(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* block = SornBench::Counted(size))
        return block;
    throw std::bad_alloc();
}
// The nothrow forms pass null on to the caller where the two above throw.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return SornBench::Counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return SornBench::Counted(size); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* block = SornBench::CountedAligned(size, alignment))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    if (void* block = SornBench::CountedAligned(size, alignment))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { SornBench::ReleaseAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { SornBench::ReleaseAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { SornBench::ReleaseAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { SornBench::ReleaseAligned(block); }
