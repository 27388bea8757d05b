/*
 * Checks how a generated texture's pixel size follows from the asset's size and width keywords and
 * four translation options. Each table row gets a fresh asset and fresh options, so no row depends
 * on another.
 */
#include <gtest/gtest.h>

#include "KelSorn/options/TranslationOptions.h"
#include "samples/module/ProceduralTextures.h"
#include "standins/assets/Asset.h"

namespace {

using Kel::Mirel::GeneratedSize;
using Kel::Sorn::TranslationOptions;
using norvane::platform::assets::Asset;

TEST(SampleTextureSizeTest, SizeFollowsTheAssetAndTheOptions)
{
    // Rows fill the members by position, so swapping two of the neighbouring ints would still
    // compile.
    struct Case {
        const char* why;
        const char* size;  // the texture's size keyword, "" for none
        const char* width; // its width in metres, "" for none
        int maxDimension, proceduralSize, dpi;
        Kel::Sorn::_ETextureResolution resolution;
        int expectedWidth, expectedHeight;
    };
    // In the 315 row, 0.5 m is about 19.69 inches, times 16 dpi gives 314.96, rounded to 315; 512
    // is already above that and stays. 8 x 4 halves to 4 x 2, and both sides end at 16, so the
    // floor gives up the aspect.
    const Case cases[] = {
        {"no size: ProceduralTextureSize", "", "", 1024, 512, 16, Kel::Sorn::eTextureResolutionDefault, 512, 512},
        {"asked size kept", "256", "", 1024, 512, 16, Kel::Sorn::eTextureResolutionDefault, 256, 256},
        {"too wide: scaled to MaxTextureDimension, aspect kept", "2048 x 1024", "", 1024, 512, 16,
         Kel::Sorn::eTextureResolutionDefault, 1024, 512},
        {"low resolution halves", "256 x 128", "", 1024, 512, 16, Kel::Sorn::eTextureResolutionLow, 128, 64},
        {"high resolution doubles, then clamps", "1024", "", 1024, 512, 16, Kel::Sorn::eTextureResolutionHigh, 1024,
         1024},
        {"16 dpi over 0.5 m raise 256 to 315", "256", "0.5", 1024, 512, 16, Kel::Sorn::eTextureResolutionDefault, 315,
         315},
        {"dpi never lowers", "512", "0.5", 1024, 512, 16, Kel::Sorn::eTextureResolutionDefault, 512, 512},
        {"dpi 0 is off", "256", "0.5", 1024, 512, 0, Kel::Sorn::eTextureResolutionDefault, 256, 256},
        {"never below 16", "8 x 4", "", 1024, 512, 16, Kel::Sorn::eTextureResolutionLow, 16, 16},
        {"unreadable size: ProceduralTextureSize", "big", "", 1024, 64, 16, Kel::Sorn::eTextureResolutionDefault, 64,
         64},
    };
    for (const Case& c : cases) {
        Asset texture;
        std::vector<Asset::Keyword> keywords;
        // An empty string leaves the keyword out altogether instead of adding it with an empty
        // value.
        if (*c.size)
            keywords.push_back({"size", c.size});
        if (*c.width)
            keywords.push_back({"width", c.width});
        texture.SetKeywords(keywords);
        TranslationOptions options;
        options.MaxTextureDimension(c.maxDimension);
        options.ProceduralTextureSize(c.proceduralSize);
        options.MinProceduralTextureDPI(c.dpi);
        options.TextureResolution(c.resolution);
        const Kel::Mirel::TextureSize size = GeneratedSize(texture, options);
        // EXPECT lets the loop go on after a mismatch, so one run reports every failing row by its
        // why.
        EXPECT_EQ(size.width, c.expectedWidth) << c.why;
        EXPECT_EQ(size.height, c.expectedHeight) << c.why;
    }
}

} // namespace
