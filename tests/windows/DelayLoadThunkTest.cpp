// The translator library calls the toolkit through the linker's delay-load
// thunks. Alone in its program, so that each thunk's first call, which binds the
// import, is the one checked: the float scale goes in XMM3 to the material
// translation and on the stack to the light translation, and must arrive as
// sent.
#include <gtest/gtest.h>

#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/tarvo/Recorder.h"
#include "tests/support/PluginEnvironment.h"
#include "tests/support/TempFolder.h"
#include "translator/KelSorn.h"

namespace {

TEST(DelayLoadThunkTest, FloatArgumentsArriveIntactOnTheFirstCall)
{
    SornTest::UseModule("complete");
    SornTest::TempFolder folder;
    norvane::platform::assets::Library::SetRoot(folder.Path());
    folder.Write("steel.xml", R"(<bindings><desc tag="Steel"/></bindings>)");
    norvane::platform::assets::Asset material;
    material.SetImplementations({{"ImplementationKel", "steel.xml"}});
    norvane::platform::assets::Asset light;
    Kel::Devices::VirtualDevice device;
    Kel::Sorn::SornAssetTranslator translator(device);
    translator.Options().UseTarvo(true);
    // Every bit of the mantissa set, so that a value rounded or taken from
    // another register shows.
    const float materialScale = 1.9999999f;
    const float lightScale = 3.0517576e-5f;

    translator.Options().PhotometricScale(materialScale);
    EXPECT_NE(translator.TranslateMaterial(material), nullptr);
    translator.Options().PhotometricScale(lightScale);
    EXPECT_NE(translator.TranslateLight(light), nullptr);

    const Kel::Tarvo::Recorder::Record record = Kel::Tarvo::Recorder::Recorded();
    ASSERT_EQ(record.materialCalls, 1);
    EXPECT_EQ(record.material.photometricScale, materialScale);
    EXPECT_EQ(record.material.tag, "Steel");
    EXPECT_EQ(record.registerCalls, 1);
    ASSERT_EQ(record.lightCalls, 1);
    EXPECT_EQ(record.light.photometricScale, lightScale);
    EXPECT_EQ(record.light.key, "Light");
}

} // namespace
