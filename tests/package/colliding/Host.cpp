// A host with headers of its own named like the library's, first on its
// include path: it compiles only when the library's headers reach their own,
// and exits 0 when a translator made over the stand-in device answers and the
// host's headers are the ones it included.
#include <cstdio>
#include <cstring>

#include "standins/devices/PluginFolders.h"
#include "standins/devices/VirtualDevice.h"
#include "KelSorn/translator/KelSorn.h"

#include "HostHeaders.h"

int main()
{
    Kel::Devices::Sys::SetPluginFolders({});
    Kel::Devices::VirtualDevice device;
    bool ok = host::OwnHeadersIncluded();
    {
        Kel::Sorn::SornAssetTranslator translator(device);
        translator.Options().MaxTextureDimension(512);
        ok = ok && translator.Options().MaxTextureDimension() == 512;
    }
    ok = ok && std::strcmp(Kel::Sorn::LibraryVersion().Text, KELSORN_VERSION_STRING) == 0 && device.ReferenceCount() == 0;
    std::printf("colliding host: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
