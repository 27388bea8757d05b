// A host of the installed library: one translator over the stand-in device,
// a setting changed and read back, a translation with no module installed,
// which answers null, and the version of the headers and of the loaded library
// against the package's (SORN_PACKAGE_VERSION, given by the build). Exits 0
// when everything behaved.
#include <cstdio>
#include <cstring>

#include "standins/assets/Asset.h"
#include "standins/devices/PluginFolders.h"
#include "standins/devices/VirtualDevice.h"
#include "KelSorn/translator/KelSorn.h"

#if !defined(SORN_PACKAGE_VERSION)
#error "SORN_PACKAGE_VERSION: the package's version, as the build found it"
#endif

int main()
{
    // An empty folder list: no translation module can be found.
    Kel::Devices::Sys::SetPluginFolders({});
    Kel::Devices::VirtualDevice device;
    bool ok = true;
    {
        Kel::Sorn::SornAssetTranslator translator(device);
        translator.Options().MaxTextureDimension(2048);
        ok = ok && translator.Options().MaxTextureDimension() == 2048;
        ok = ok && device.ReferenceCount() == 1;

        norvane::platform::assets::Asset light;
        ok = ok && translator.TranslateLight(light) == nullptr;
    }
    ok = ok && device.ReferenceCount() == 0;
    ok = ok && std::strcmp(KELSORN_VERSION_STRING, SORN_PACKAGE_VERSION) == 0;
    ok = ok && std::strcmp(Kel::Sorn::LibraryVersion().Text, SORN_PACKAGE_VERSION) == 0;
    std::puts(ok ? "consumer: ok" : "consumer: FAILED");
    return ok ? 0 : 1;
}
