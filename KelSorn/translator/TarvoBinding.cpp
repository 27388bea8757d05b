#include "KelSorn/translator/TarvoBinding.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/os/Path.h"

namespace Kel {
namespace Sorn {

namespace {

template <class Function>
Function SymbolAs(void* library, const char* name) noexcept
{
    return Native::FunctionAt<Function>(Native::FindSymbol(library, name));
}

// What library serves: the material functions all three or none, the light
// function on its own.
template <class Functions>
Functions Resolve(void* library) noexcept
{
    Functions functions;
    functions.device = SymbolAs<decltype(functions.device)>(library, TarvoSymbol::kDevice);
    functions.translateMaterial =
        SymbolAs<decltype(functions.translateMaterial)>(library, TarvoSymbol::kTranslateMirelMaterial);
    functions.registerEffect = SymbolAs<decltype(functions.registerEffect)>(library, TarvoSymbol::kRegisterMirelEffect);
    functions.translateLight = SymbolAs<decltype(functions.translateLight)>(library, TarvoSymbol::kTranslateMirelLight);
    if (!functions.device || !functions.translateMaterial || !functions.registerEffect) {
        functions.device = nullptr;
        functions.translateMaterial = nullptr;
        functions.registerEffect = nullptr;
    }
    return functions;
}

#if defined(SORN_TARVO_DELAY_LOAD)
// The library's own binding calls the toolkit through the linker's delay-load
// imports; the exports found by name only tell which of them the toolkit
// serves. The delay-load helper binds the imports from Library() (see
// TarvoDelayLoad.cpp), so they are never bound before a toolkit is.
template <class Functions>
Functions Imported(Functions functions) noexcept
{
    if (functions.device) {
        functions.device = &Tarvo::TarvoToolkit::Device;
        functions.translateMaterial = &Tarvo::TarvoToolkit::TranslateMirelMaterial;
        functions.registerEffect = &Tarvo::TarvoToolkit::RegisterMirelEffect;
    }
    if (functions.translateLight)
        functions.translateLight = &Tarvo::TranslateMirelLight;
    return functions;
}
#else
template <class Functions>
Functions Imported(Functions functions) noexcept
{
    return functions;
}
#endif

bool FolderOfThisLibrary(Native::ByteSink& folder)
{
    return Native::FolderOfBinary(&LibraryTarvoBinding(), folder);
}

// The toolkit's path, put together on the stack: an attempt takes no heap
// block, however often a missing toolkit is looked for. No loader of either
// platform opens a longer path by default.
class ToolkitPath final : public Native::ByteSink {
public:
    bool Take(const char* bytes, std::size_t count) noexcept override
    {
        if (count >= sizeof mText - mLength)
            return false;
        std::memcpy(mText + mLength, bytes, count);
        mLength += count;
        mText[mLength] = '\0';
        return true;
    }
    const char* Text() const noexcept { return mText; }
    std::string_view View() const noexcept { return std::string_view(mText, mLength); }

private:
    char mText[4096];
    std::size_t mLength = 0;
};

} // namespace

TarvoBinding& LibraryTarvoBinding() noexcept
{
    // Made at the first call, not when the library loads.
    static TarvoBinding binding(&FolderOfThisLibrary);
    return binding;
}

Tarvo::RenderDevice* TarvoBinding::Device(PeerCalls& peer)
{
    const Functions* const bound = Bind();
    return bound && bound->device ? peer(bound->device) : nullptr;
}

Tarvo::TarvoShaderInterface::AMaterial* TarvoBinding::TranslateMirelMaterial(
    PeerCalls& peer, norvane::platform::assets::IAssetInstance& asset, norvane::platform::core::string::UTF8String& tag,
    qor::IDesignPropertyUnits::teType unit, float photometricScale, Tarvo::ProceduralTextureMap* textures)
{
    const Functions* const bound = Bind();
    if (!bound || !bound->translateMaterial)
        return nullptr;
    return peer(bound->translateMaterial, asset, tag, unit, photometricScale, textures);
}

void TarvoBinding::RegisterMirelEffect(PeerCalls& peer, Devices::EffectInstance* effect,
                                       Tarvo::TarvoShaderInterface::AMaterial* material)
{
    const Functions* const bound = Bind();
    if (bound && bound->registerEffect)
        peer(bound->registerEffect, effect, material);
}

void TarvoBinding::TranslateMirelLight(PeerCalls& peer, norvane::platform::assets::IAssetInstance& asset,
                                       Devices::LightInstance* light,
                                       norvane::platform::core::string::UTF8String& key,
                                       qor::IDesignPropertyUnits::teType unit, float photometricScale, bool fallback)
{
    const Functions* const bound = Bind();
    if (bound && bound->translateLight)
        peer(bound->translateLight, asset, light, key, unit, photometricScale, fallback);
}

const TarvoBinding::Functions* TarvoBinding::Bind() noexcept
{
    if (const Functions* const bound = mBound.load(std::memory_order_acquire))
        return bound;

    // Still backing off from a failed attempt: give up without touching the file.
    std::uint32_t skip = mSkip.load(std::memory_order_relaxed);
    while (skip > 0)
        if (mSkip.compare_exchange_weak(skip, skip - 1, std::memory_order_relaxed))
            return nullptr;

    const std::lock_guard<std::mutex> lock(mMutex);
    // Another thread may have bound, or failed and started a new back-off, meanwhile.
    if (const Functions* const bound = mBound.load(std::memory_order_acquire))
        return bound;
    if (mSkip.load(std::memory_order_relaxed) > 0)
        return nullptr;
    if (Attempt()) {
        mBound.store(&mFunctions, std::memory_order_release);
        return &mFunctions;
    }
    mSkip.store(mNextSkip, std::memory_order_relaxed);
    mNextSkip = std::min(mNextSkip * 2 + 1, kMaxSkippedCalls);
    return nullptr;
}

bool TarvoBinding::Attempt() noexcept
{
    mAttempts.fetch_add(1, std::memory_order_relaxed);
    const auto serves = [this](void* library) {
        if (!library)
            return false;
        const Functions functions = Resolve<Functions>(library);
        if (!functions.device && !functions.translateLight)
            return false;
        mFunctions = Imported(functions);
        mLibrary = library;
        return true;
    };
    // The one the host loaded from wherever it keeps it, as the system loader
    // would answer for a library bound by name.
    if (serves(Native::FindLoadedLibrary(mFileName)))
        return true;
    ToolkitPath path;
    // Only a known absolute folder: never the current folder or a search path.
    if (!mFolder || !mFolder(path) || !Native::IsAbsolutePath(path.View()) ||
        !path.Take(&Native::kSeparator, 1) || !path.Take(mFileName, std::strlen(mFileName)))
        return false;
    // A library that serves neither kind stays loaded, as nothing is ever unloaded.
    return serves(Native::OpenLibrary(path.Text()));
}

} // namespace Sorn
} // namespace Kel
