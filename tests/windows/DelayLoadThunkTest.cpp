// The translator library calls the toolkit through the linker's delay-load
// thunks. Alone in its program, so that each thunk's first call, which binds the
// import, is the one checked: the float scale goes in XMM3 to the material
// translation and on the stack to the light translation, and must arrive as
// sent.
#include <gtest/gtest.h>

#include "standins/tarvo/Recorder.h"
#include "tests/support/ToolkitScene.h"

namespace {

TEST(DelayLoadThunkTest, FloatArgumentsArriveIntactOnTheFirstCall)
{
    SornTest::ToolkitScene scene;
    // Every bit of the first one's mantissa set, alternating bits in the
    // second's: a value rounded, widened or taken from another register shows.
    const float materialScale = 1.9999999f;
    const float lightScale = 0.1f;

    scene.translator.Options().PhotometricScale(materialScale);
    EXPECT_NE(scene.translator.TranslateMaterial(scene.material), nullptr);
    scene.translator.Options().PhotometricScale(lightScale);
    EXPECT_NE(scene.translator.TranslateLight(scene.light), nullptr);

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
