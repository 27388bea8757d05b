/*
 * Sizes and creates the textures for a material and records them in a map lent by the translator.
 * GenerateTextures takes each texture asset through the option checks, GeneratedSize, creation, a
 * GeneratorState attachment and recording. LendMap must run first on the same thread for the
 * recording to happen, since the map pointer is held per thread; without it textures are still
 * made and counted.
 */
#include "samples/module/ProceduralTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "KelSorn/containers/TextureMapRecording.h"
#include "KelSorn/options/TranslationOptions.h"
#include "KelSorn/platform/devices/Device.h"
#include "samples/module/AssetReading.h"

namespace Kel {
namespace Mirel {

namespace {

// The translator lends a map and calls the material function on one thread;
// translators on other threads lend maps of their own.
thread_local Tarvo::ProceduralTextureMap* tLentMap = nullptr;

// What a generator needs to make the texture's pixels when they are asked for.
class GeneratorState final : public Devices::ProceduralTextureData {
public:
    GeneratorState(std::string pattern, TextureSize size) : mPattern(std::move(pattern)), mSize(size) {}
    const std::string& Pattern() const noexcept { return mPattern; }
    TextureSize Size() const noexcept { return mSize; }

private:
    std::string mPattern;
    TextureSize mSize;
};

int Clamp16(double pixels) { return std::max(16, static_cast<int>(std::lround(pixels))); }

} // namespace

void LendMap(Tarvo::ProceduralTextureMap* map) { tLentMap = map; }

TextureSize GeneratedSize(const IAssetInstance& texture, const Sorn::TranslationOptions& options)
{
    // Sizes stay in double through the steps below and are rounded once, at the end.
    double width = options.ProceduralTextureSize();
    double height = width;
    int requestedWidth = 0;
    int requestedHeight = 0;
    const std::string size = KeywordValue(texture, "size");
    const int read = std::sscanf(size.c_str(), "%d x %d", &requestedWidth, &requestedHeight);
    // The spaces in the format match any amount of white space, so "512x256" reads too. "512"
    // alone, or with a second number of 0 or less, gives 512 x 512; an empty text leaves the
    // default square.
    if (read >= 1 && requestedWidth > 0) {
        width = requestedWidth;
        height = read == 2 && requestedHeight > 0 ? requestedHeight : requestedWidth;
    }

    switch (options.TextureResolution()) {
    case Sorn::eTextureResolutionLow:
        width /= 2, height /= 2;
        break;
    case Sorn::eTextureResolutionHigh:
        width *= 2, height *= 2;
        break;
    default:
        break;
    }

    const double metres = KeywordNumber(texture, "width", 0.0);
    if (metres > 0.0 && options.MinProceduralTextureDPI() > 0) {
        // Dots per inch times inches: 72 DPI over 0.254 m asks for 720 pixels, so 512 x 256 grows
        // to 720 x 360.
        const double least = options.MinProceduralTextureDPI() * metres / 0.0254;
        if (width < least) {
            height *= least / width;
            width = least;
        }
    }

    const double largest = std::max(width, height);
    // Comes after the DPI raise, so the limit wins where the two conflict: 4096 x 1024 under a
    // limit of 2048 becomes 2048 x 512.
    const double limit = options.MaxTextureDimension();
    if (largest > limit) {
        width *= limit / largest;
        height *= limit / largest;
    }
    return {Clamp16(width), Clamp16(height)};
}

int GenerateTextures(Devices::AVirtualDevice& device, const IAssetInstance& material,
                     const Sorn::TranslationOptions& options)
{
    std::vector<const IAssetInstance*> done;
    const std::int32_t count = material.GetTextureCount();
    for (std::int32_t index = 0; index < count; ++index) {
        const IAssetInstance* const asset = material.GetTexture(index);
        if (!asset || std::find(done.begin(), done.end(), asset) != done.end())
            continue;
        const std::string usage = KeywordValue(*asset, "usage", "color");
        // A missing usage counts as "color". Usages other than "bump" and "color" pass both tests.
        if ((usage == "bump" && !options.BumpEnabled()) || (usage == "color" && options.UseAverageDiffuseColor()))
            continue;

        const TextureSize size = GeneratedSize(*asset, options);
        Devices::TextureInstance* const texture = device.CreateTextureInstance(size.width, size.height);
        if (!texture)
            continue;
        const std::string pattern = KeywordValue(*asset, "pattern", "plain");
        texture->AddAttachment(Devices::ProceduralTextureData::InterfaceID(), new GeneratorState(pattern, size));
        device.SetDebugLabel(texture, (pattern + ", " + usage + (options.UseLODTexture() ? ", mipmapped" : "") +
                                       (options.OnDemandTextures() ? ", pixels on first use" : ", pixels now"))
                                          .c_str());
        if (tLentMap)
            Objects::RecordTexture(*tLentMap, asset, texture);
        // Entered only once a texture exists, so the size of done is the count answered, and an
        // asset whose creation failed is tried again if the material lists it twice.
        done.push_back(asset);
    }
    return static_cast<int>(done.size());
}

} // namespace Mirel
} // namespace Kel
