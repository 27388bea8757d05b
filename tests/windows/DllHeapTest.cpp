// Every heap block the library's own code takes on Windows comes from the
// object model's allocator: through every public call, the library DLL's code
// takes no block from its C runtime's heap, while the object model sees the
// library's own blocks and gets every one back.
//
// The heap calls are counted where the DLL makes them, in its own import
// table, patched here as FailingCallsTest.cpp patches kernel32's. Both builds
// link their C++ runtime into the DLL, so its operator new and delete are the
// DLL's own code and reach the C runtime through that same table: libstdc++'s
// over msvcrt's malloc and free (mingw), libc++'s over ucrtbase's malloc, free
// and their aligned forms (the MSVC ABI). Blocks that the system's functions
// take for themselves (kernel32 over ntdll) are not the library's and are not
// seen. The control patches the asset library's DLL, built the same way, and
// sees its operator new's blocks through the same imports.
//
// mingw's runtime keeps bookkeeping of its own on that heap: its threads
// library (winpthreads) makes the state of a mutex, a once flag or a thread at
// their first use, and its emulated thread-local storage a thread's variables
// at their first use on that thread. Those calls come from C functions of the
// runtime, named in kRuntimeBookkeeping, which the DLL's COFF symbol table
// tells apart; they are set aside on the first round of calls (the process's
// first) and listed. A second round on the same thread must take nothing at
// all: what the first set aside was made once. The MSVC ABI's DLL carries no
// symbol table (its symbols are in a PDB), and its runtime keeps no such
// bookkeeping on the heap: there every block of both rounds counts.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "standins/assets/Asset.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EveryPublicCall.h"
#include "tests/support/ImportTable.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

// The calls through the patched imports while counting, by the address each
// was called from; a block given back counts only when not null.
struct HeapCall {
    const void* caller;
    bool takes; // false: gives a block back
};
constexpr long kMaxCalls = 4096;
std::atomic<bool> gCounting{false};
std::atomic<long> gCalls{0};
HeapCall gCallLog[kMaxCalls];

void Counted(const void* block, const void* caller, bool takes)
{
    if (!gCounting || !block)
        return;
    const long at = gCalls++;
    if (at < kMaxCalls)
        gCallLog[at] = {caller, takes};
}

// The C runtime's functions behind the wrappers: the same in every DLL of the
// build, which all use the one C runtime DLL.
using Malloc = void*(__cdecl*)(std::size_t);
using Calloc = void*(__cdecl*)(std::size_t, std::size_t);
using Realloc = void*(__cdecl*)(void*, std::size_t);
using Free = void(__cdecl*)(void*);
using Strdup = char*(__cdecl*)(const char*);
using AlignedMalloc = void*(__cdecl*)(std::size_t, std::size_t);
Malloc gMalloc;
Calloc gCalloc;
Realloc gRealloc;
Free gFree;
Strdup gStrdup;
AlignedMalloc gAlignedMalloc;
Free gAlignedFree;

// Each counts the block it answers (a realloc takes one whatever it moves) or
// the block it is given.
void* __cdecl CountingMalloc(std::size_t size)
{
    void* const block = gMalloc(size);
    Counted(block, __builtin_return_address(0), true);
    return block;
}

void* __cdecl CountingCalloc(std::size_t count, std::size_t size)
{
    void* const block = gCalloc(count, size);
    Counted(block, __builtin_return_address(0), true);
    return block;
}

void* __cdecl CountingRealloc(void* block, std::size_t size)
{
    void* const moved = gRealloc(block, size);
    Counted(moved, __builtin_return_address(0), true);
    return moved;
}

void __cdecl CountingFree(void* block)
{
    Counted(block, __builtin_return_address(0), false);
    gFree(block);
}

char* __cdecl CountingStrdup(const char* text)
{
    char* const copy = gStrdup(text);
    Counted(copy, __builtin_return_address(0), true);
    return copy;
}

void* __cdecl CountingAlignedMalloc(std::size_t size, std::size_t alignment)
{
    void* const block = gAlignedMalloc(size, alignment);
    Counted(block, __builtin_return_address(0), true);
    return block;
}

void __cdecl CountingAlignedFree(void* block)
{
    Counted(block, __builtin_return_address(0), false);
    gAlignedFree(block);
}

const IMAGE_NT_HEADERS& Headers(HMODULE module)
{
    const auto* const base = reinterpret_cast<const BYTE*>(module);
    return *reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

// The heap functions of the C runtime, the slot holding each original and its
// counting wrapper.
struct HeapImport {
    const char* name;
    void** original;
    void* counting;
};

const std::vector<HeapImport>& HeapImports()
{
    static const std::vector<HeapImport> imports = {
        {"malloc", reinterpret_cast<void**>(&gMalloc), reinterpret_cast<void*>(&CountingMalloc)},
        {"calloc", reinterpret_cast<void**>(&gCalloc), reinterpret_cast<void*>(&CountingCalloc)},
        {"realloc", reinterpret_cast<void**>(&gRealloc), reinterpret_cast<void*>(&CountingRealloc)},
        {"free", reinterpret_cast<void**>(&gFree), reinterpret_cast<void*>(&CountingFree)},
        {"_strdup", reinterpret_cast<void**>(&gStrdup), reinterpret_cast<void*>(&CountingStrdup)},
        {"_aligned_malloc", reinterpret_cast<void**>(&gAlignedMalloc), reinterpret_cast<void*>(&CountingAlignedMalloc)},
        {"_aligned_free", reinterpret_cast<void**>(&gAlignedFree), reinterpret_cast<void*>(&CountingAlignedFree)},
    };
    return imports;
}

// The system's heaps, which the DLLs leave to their C runtime: a test that
// counts only the C runtime's calls must see none of these imported.
const char* const kSystemHeaps[] = {"HeapAlloc", "HeapReAlloc", "LocalAlloc", "LocalReAlloc", "GlobalAlloc",
                                    "GlobalReAlloc"};

// Points module's heap imports at the counting wrappers; answers the names it
// imports.
std::vector<std::string> WatchHeap(HMODULE module)
{
    std::vector<std::string> patched;
    for (const HeapImport& import : HeapImports())
        if (void* const original = SornTest::PatchImport(module, nullptr, import.name, import.counting)) {
            *import.original = original;
            patched.push_back(import.name);
        }
    return patched;
}

// Points module's heap imports back at the C runtime's own functions.
void UnwatchHeap(HMODULE module)
{
    for (const HeapImport& import : HeapImports())
        if (*import.original)
            SornTest::PatchImport(module, nullptr, import.name, *import.original);
}

bool Imports(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The functions of a loaded DLL by the COFF symbol table that the linker left
// in its file (mingw's); none when the file has no table.
class Functions {
public:
    explicit Functions(HMODULE module)
    {
        const IMAGE_FILE_HEADER& file = Headers(module).FileHeader;
        if (!file.PointerToSymbolTable || !file.NumberOfSymbols)
            return;
        const std::vector<char> bytes = ReadFrom(module, file.PointerToSymbolTable);
        const std::size_t tableSize = std::size_t{file.NumberOfSymbols} * IMAGE_SIZEOF_SYMBOL;
        if (bytes.size() < tableSize + 4)
            return;
        const char* const strings = bytes.data() + tableSize;
        const IMAGE_SECTION_HEADER* const sections = IMAGE_FIRST_SECTION(&Headers(module));
        const auto* const base = reinterpret_cast<const BYTE*>(module);
        for (DWORD at = 0; at < file.NumberOfSymbols; ++at) {
            IMAGE_SYMBOL symbol;
            std::memcpy(&symbol, bytes.data() + std::size_t{at} * IMAGE_SIZEOF_SYMBOL, sizeof symbol);
            at += symbol.NumberOfAuxSymbols;
            if (symbol.SectionNumber <= 0 || symbol.SectionNumber > file.NumberOfSections)
                continue;
            const IMAGE_SECTION_HEADER& section = sections[symbol.SectionNumber - 1];
            if (!(section.Characteristics & IMAGE_SCN_CNT_CODE) ||
                (symbol.StorageClass != IMAGE_SYM_CLASS_EXTERNAL && symbol.StorageClass != IMAGE_SYM_CLASS_STATIC))
                continue;
            std::string name = symbol.N.Name.Short
                                   ? std::string(reinterpret_cast<const char*>(symbol.N.ShortName),
                                                 strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8))
                                   : std::string(strings + symbol.N.Name.Long);
            if (!name.empty() && name[0] != '.') // section and label symbols
                mStarts.emplace(base + section.VirtualAddress + symbol.Value, std::move(name));
        }
    }

    bool Empty() const { return mStarts.empty(); }
    /// The name of the function that address lies in; empty when none is known.
    std::string At(const void* address) const
    {
        auto after = mStarts.upper_bound(static_cast<const BYTE*>(address));
        return after == mStarts.begin() ? std::string() : std::prev(after)->second;
    }

private:
    static std::vector<char> ReadFrom(HMODULE module, DWORD offset)
    {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
        if (!length || length >= MAX_PATH)
            return {};
        const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return {};
        std::vector<char> bytes;
        LARGE_INTEGER size;
        if (GetFileSizeEx(file, &size) && size.QuadPart > offset) {
            bytes.resize(static_cast<std::size_t>(size.QuadPart - offset));
            OVERLAPPED at = {};
            at.Offset = offset;
            DWORD read = 0;
            if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, &at) || read != bytes.size())
                bytes.clear();
        }
        CloseHandle(file);
        return bytes;
    }

    std::map<const BYTE*, std::string> mStarts; // each function's first byte, to its name
};

// The C functions of mingw's runtime that keep its bookkeeping on the heap:
// winpthreads' mutexes, once flags, keys, locks and threads, and libgcc's
// emulated thread-local storage. Every C++ function counts, operator new first.
const char* const kRuntimeBookkeeping[] = {
    "pthread_", "_pthread_", "__pthread_", "mutex_impl", "enterOnceObject", "leaveOnceObject", "pop_pthread_mem",
    "rwl_", "rwlock_", "__emutls_", "emutls_"};

bool IsRuntimeBookkeeping(const std::string& function)
{
    for (const char* prefix : kRuntimeBookkeeping)
        if (function.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    return false;
}

// The heap calls counted since the last Start, sorted: those of the runtime's
// bookkeeping (when set aside) by function, and all the others.
struct Calls {
    long taken = 0;
    long given = 0;
    std::map<std::string, long> bookkeeping;
    std::map<std::string, long> callers; // of the others, taken and given, by function where known
};

void Start()
{
    gCalls = 0;
    gCounting = true;
}

Calls Stop(const Functions& functions, bool setAsideBookkeeping)
{
    gCounting = false;
    Calls calls;
    const long count = (std::min)(gCalls.load(), kMaxCalls);
    for (long at = 0; at < count; ++at) {
        const std::string function = functions.At(gCallLog[at].caller);
        if (setAsideBookkeeping && IsRuntimeBookkeeping(function)) {
            ++calls.bookkeeping[function];
            continue;
        }
        ++(gCallLog[at].takes ? calls.taken : calls.given);
        ++calls.callers[function.empty() ? "(unknown)" : function];
    }
    if (gCalls > kMaxCalls)
        calls.taken += gCalls - kMaxCalls; // not told apart: every one counts
    return calls;
}

std::string Listed(const std::map<std::string, long>& counts)
{
    std::string text;
    for (const auto& [name, count] : counts)
        text += "\n  " + name + ": " + std::to_string(count);
    return text;
}

HMODULE ModuleOf(const void* address)
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    return module;
}

TEST(DllHeapTest, EveryPublicCallTakesItsBlocksFromTheObjectModel)
{
    const HMODULE library = ModuleOf(reinterpret_cast<const void*>(&Kel::Sorn::GetImplementation));
    const HMODULE assets = ModuleOf(reinterpret_cast<const void*>(&norvane::platform::assets::Library::SetRoot));
    ASSERT_NE(library, nullptr);
    ASSERT_NE(assets, nullptr);
    ASSERT_NE(library, assets);
#if defined(__MINGW32__)
    const bool setAside = true;
#else
    const bool setAside = false;
#endif

    // The count holds what it claims: the asset library's copy of a long root
    // is taken by its operator new through the same imports, and counts.
    {
        const Functions functions(assets);
        ASSERT_EQ(functions.Empty(), !setAside) << "a symbol table where the runtime's bookkeeping is set aside";
        const std::vector<std::string> control = WatchHeap(assets);
        ASSERT_TRUE(Imports(control, "malloc") && Imports(control, "free")) << "the asset library imports no malloc or free";
        Start();
        norvane::platform::assets::Library::SetRoot("C:\\" + SornTest::EveryPublicCall::kLongKey);
        const Calls heap = Stop(functions, setAside);
        UnwatchHeap(assets);
        ASSERT_GT(heap.taken, 0) << "the asset library's own block";
    }

    for (const char* heap : kSystemHeaps)
        EXPECT_EQ(SornTest::ImportSlot(library, nullptr, heap), nullptr) << heap << ": a heap this test does not count";
    SornTest::EveryPublicCall calls;
    const Functions functions(library);
    const std::vector<std::string> watched = WatchHeap(library);
    ASSERT_TRUE(Imports(watched, "malloc") && Imports(watched, "free")) << "the library imports no malloc or free";
    for (const int round : {1, 2}) {
        SCOPED_TRACE("round " + std::to_string(round));
        SornTest::CountingAllocator objectModel;
        Start();
        const SornTest::EveryPublicCall::Answers answers = calls.Run();
        const Calls heap = Stop(functions, setAside && round == 1);

        EXPECT_TRUE(answers.found);
        EXPECT_EQ(answers.tag, SornTest::EveryPublicCall::kLongKey);
        EXPECT_TRUE(answers.translated) << "every kind translated, with and without the toolkit";
        EXPECT_EQ(Kel::Tarvo::Recorder::Recorded().materialCalls, round) << "the toolkit was bound and used";
        EXPECT_EQ(heap.taken, 0) << "blocks the library's code took from its C runtime's heap";
        EXPECT_EQ(heap.given, 0) << "blocks the library's code gave back to its C runtime's heap";
        EXPECT_TRUE(heap.callers.empty()) << "the calls by caller:" << Listed(heap.callers);
        EXPECT_GT(objectModel.Allocations(), 0) << "the library's own blocks: registry, module record, caches, map";
        EXPECT_EQ(objectModel.Live(), 0);
        if (!heap.bookkeeping.empty())
            std::cout << "set aside, the runtime's own bookkeeping:" << Listed(heap.bookkeeping) << "\n";
    }
    UnwatchHeap(library);
}

} // namespace
