// A host whose global operator new and delete take their blocks from a heap
// of its own, as a host built against another C runtime (a Debug one, an older
// one) does: a private Win32 heap, or, with SORN_TEST_HOST_HEAP_MSVCR120, the
// malloc and free of msvcr120.dll, which is no C runtime of the libraries'.
// Whatever such a host makes with new and destroys with delete, this heap
// must get back every block it handed out and never be given one it did not.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "KelSorn/platform/core/UTF8String.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

using HeapHandleFunction = std::intptr_t(__cdecl*)();

// Where the host's operator new and delete go, and the heap those blocks lie in.
struct HostHeap {
    void* (*allocate)(std::size_t size) = nullptr;
    void (*free)(void* block) = nullptr;
    HANDLE handle = nullptr; // HeapValidate tells a block of this heap from any other
};

#if defined(SORN_TEST_HOST_HEAP_MSVCR120)
template <class Function>
Function Export(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HostHeap MakeHeap()
{
    HostHeap heap;
    const HMODULE crt = LoadLibraryW(L"msvcr120.dll");
    if (!crt)
        std::abort();
    heap.allocate = Export<void* (*)(std::size_t)>(crt, "malloc");
    heap.free = Export<void (*)(void*)>(crt, "free");
    const auto handle = Export<HeapHandleFunction>(crt, "_get_heap_handle");
    if (!heap.allocate || !heap.free || !handle)
        std::abort();
    heap.handle = reinterpret_cast<HANDLE>(handle());
    return heap;
}
#else
HANDLE gPrivateHeap = nullptr;

HostHeap MakeHeap()
{
    gPrivateHeap = HeapCreate(0, 0, 0);
    if (!gPrivateHeap)
        std::abort();
    HostHeap heap;
    heap.allocate = [](std::size_t size) { return HeapAlloc(gPrivateHeap, 0, size ? size : 1); };
    heap.free = [](void* block) { HeapFree(gPrivateHeap, 0, block); };
    heap.handle = gPrivateHeap;
    return heap;
}
#endif

const HostHeap& Heap()
{
    static const HostHeap heap = MakeHeap();
    return heap;
}

std::atomic<long> gLive{0};    // blocks handed out and not given back
std::atomic<long> gForeign{0}; // blocks given back that this heap never handed out

void* Allocate(std::size_t size)
{
    void* const block = Heap().allocate(size);
    if (!block)
        throw std::bad_alloc();
    ++gLive;
    return block;
}

void Give(void* block) noexcept
{
    if (!block)
        return;
    if (!HeapValidate(Heap().handle, 0, block)) {
        ++gForeign; // kept, never handed to a heap it does not belong to
        return;
    }
    --gLive;
    Heap().free(block);
}

// The heap of the C runtime the libraries link (SORN_TEST_LIBRARIES_CRT),
// which a block the host's heap hands out must not belong to.
HANDLE LibrariesHeap()
{
    const HMODULE crt = GetModuleHandleW(SORN_TEST_LIBRARIES_CRT);
    const auto handle = crt ? reinterpret_cast<HeapHandleFunction>(
                                  reinterpret_cast<void*>(GetProcAddress(crt, "_get_heap_handle")))
                            : nullptr;
    return handle ? reinterpret_cast<HANDLE>(handle()) : nullptr;
}

// The heap's counts when made, to compare with later ones.
struct Counts {
    long live = gLive;
    long foreign = gForeign;
};

TEST(HostHeapTest, TheHostsOwnBlocksComeFromItsHeap)
{
    const HANDLE libraries = LibrariesHeap();
    ASSERT_NE(libraries, nullptr);
    EXPECT_NE(Heap().handle, libraries) << "the host's heap is not the libraries' C runtime's";
    EXPECT_NE(Heap().handle, GetProcessHeap());

    const Counts before;
    auto* const value = new int(7);
    EXPECT_EQ(gLive, before.live + 1);
    EXPECT_TRUE(HeapValidate(Heap().handle, 0, value));
    delete value;
    EXPECT_EQ(gLive, before.live);
    EXPECT_EQ(gForeign, before.foreign);
}

TEST(HostHeapTest, WhatTheHostMakesWithNewIsFreedWhereItWasAllocated)
{
    using Kel::Sorn::SornAssetTranslator;
    using Kel::Sorn::TranslationOptions;
    const Counts before;
    {
        // Deleted through the virtual destructor, which the library emits.
        auto* const options = new TranslationOptions;
        ASSERT_NE(options, nullptr);
        options->MaxTextureDimension(2048);
        options->FragmentLibraryPath(Kel::Objects::KString(L"fragments/a library path longer than inline text"));
        {
            // A copy the library makes and the host destroys.
            const Kel::Objects::KString path = options->FragmentLibraryPath();
            EXPECT_EQ(path, Kel::Objects::KString(L"fragments/a library path longer than inline text"));
        }
        EXPECT_EQ(options->MaxTextureDimension(), 2048);
        delete options;

        auto* const several = new TranslationOptions[3];
        ASSERT_NE(several, nullptr);
        several[2].UseTarvo(true);
        EXPECT_TRUE(several[2].UseTarvo());
        delete[] several;

        const std::unique_ptr<TranslationOptions> held = std::make_unique<TranslationOptions>();
        ASSERT_NE(held, nullptr);
    }
    {
        auto* const device = new Kel::Devices::VirtualDevice;
        auto* const translator = new SornAssetTranslator(*device);
        ASSERT_NE(translator, nullptr);
        EXPECT_EQ(device->ReferenceCount(), 1);
        translator->Options().UseFallback(true);
        norvane::platform::assets::Asset light;
        EXPECT_EQ(translator->TranslateLight(light), nullptr) << "no module installed";
        delete translator;
        EXPECT_EQ(device->ReferenceCount(), 0);

        auto* const translators = new SornAssetTranslator[2]{SornAssetTranslator(*device), SornAssetTranslator(*device)};
        ASSERT_NE(translators, nullptr);
        EXPECT_EQ(device->ReferenceCount(), 2);
        delete[] translators;
        EXPECT_EQ(device->ReferenceCount(), 0);
        delete device;
    }
    {
        norvane::platform::assets::IAssetInstance* const asset = new norvane::platform::assets::Asset;
        EXPECT_EQ(asset->GetImplementationList(), nullptr);
        delete asset;
        // A class without a virtual destructor: the host frees the object, the
        // string's own library its text.
        auto* const text = new norvane::platform::core::string::UTF8String("a text longer than any inline one");
        delete text;
    }
    EXPECT_EQ(gLive, before.live) << "blocks the host's heap handed out and did not get back";
    EXPECT_EQ(gForeign, before.foreign) << "blocks the host's delete was given that its heap never handed out";
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* block) noexcept { Give(block); }
void operator delete[](void* block) noexcept { Give(block); }
void operator delete(void* block, std::size_t) noexcept { Give(block); }
void operator delete[](void* block, std::size_t) noexcept { Give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Give(block); }
