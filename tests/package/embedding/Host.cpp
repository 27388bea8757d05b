// The embedding host: translates the sample asset library's materials with the
// sample module and checks that the loaded library answers the version this
// program was compiled with, and that its own headers named like the library's
// are the ones it got. Exits 0 when all hold.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "standins/assets/AssetFolder.h"
#include "standins/devices/PluginFolders.h"
#include "standins/devices/VirtualDevice.h"
#include "KelSorn/translator/KelSorn.h"

#include "HostHeaders.h"

namespace {

// Of the sample's seven materials, four are broken on purpose.
constexpr int kTranslatableMaterials = 3;

} // namespace

int main()
{
    std::vector<std::unique_ptr<norvane::platform::assets::Asset>> assets;
    std::string error;
    if (!norvane::platform::assets::Library::Open(SORN_EMBED_ASSETS_DIR, assets, error)) {
        std::fprintf(stderr, "embedded host: %s\n", error.c_str());
        return 1;
    }

    Kel::Devices::Sys::SetPluginFolders({SORN_EMBED_MODULE_DIR});
    Kel::Devices::VirtualDevice device;
    int translated = 0;
    {
        Kel::Sorn::SornAssetTranslator translator(device);
        for (const auto& asset : assets)
            if (asset->Kind() == "material" && translator.TranslateMaterial(*asset) != nullptr)
                ++translated;
    }

    const Kel::Sorn::Version loaded = Kel::Sorn::LibraryVersion();
    const bool sameVersion = loaded.Major == KELSORN_VERSION_MAJOR && loaded.Minor == KELSORN_VERSION_MINOR &&
                             loaded.Patch == KELSORN_VERSION_PATCH &&
                             std::strcmp(loaded.Text, KELSORN_VERSION_STRING) == 0;
    const bool ok = translated == kTranslatableMaterials && sameVersion && device.ReferenceCount() == 0 &&
                    host::OwnHeadersIncluded();
    std::printf("embedded host: %d materials translated, library %s (built against %s): %s\n", translated,
                loaded.Text, KELSORN_VERSION_STRING, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
