// What a test of the toolkit hand-over translates: a translator with UseTarvo
// on, over a virtual device and the complete test module, a material whose
// bindings document names the tag "Steel", and a light.
#pragma once
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "tests/support/PluginEnvironment.h"
#include "tests/support/TempFolder.h"
#include "KelSorn/translator/KelSorn.h"

namespace SornTest {

struct ToolkitScene {
    ToolkitScene()
    {
        UseModule("complete");
        norvane::platform::assets::Library::SetRoot(folder.Path());
        folder.Write("steel.xml", R"(<bindings><desc tag="Steel"/></bindings>)");
        material.SetImplementations({{"ImplementationKel", "steel.xml"}});
        translator.Options().UseTarvo(true);
    }

    TempFolder folder;
    norvane::platform::assets::Asset material;
    norvane::platform::assets::Asset light;
    Kel::Devices::VirtualDevice device;
    Kel::Sorn::SornAssetTranslator translator{device};
};

} // namespace SornTest
