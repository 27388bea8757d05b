// Every public call of the library once, over assets made for it: options,
// construction, the five translations without and with the toolkit, the
// implementation lookup on a bindings file of several MiB, destruction. The
// heap tests watch what the library takes meanwhile.
#pragma once
#include <string>

#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/tarvo/Recorder.h"
#include "tests/support/PluginEnvironment.h"
#include "tests/support/TempFolder.h"
#include "KelSorn/translator/KelSorn.h"

namespace SornTest {

class EveryPublicCall {
public:
    /// Longer than any inline string, so that every text built of it takes a block.
    static inline const std::string kLongKey = std::string(64, 'k');

    /// What the calls answered.
    struct Answers {
        bool found = false;      ///< the lookup found the desc element
        std::string tag;         ///< its tag
        bool translated = true;  ///< every kind translated, with and without the toolkit
    };

    /// Uses the complete test module, and makes the asset library's root a new
    /// folder holding the bindings file.
    EveryPublicCall()
    {
        UseModule("complete");
        norvane::platform::assets::Library::SetRoot(mFolder.Path());
        // Several MiB: a whole-file buffer of the library's would show at once.
        const std::string padding((3u << 20), ' ');
        mFolder.Write("large.xml", "<m><bindings><desc val=\"" + kLongKey + "\" tag=\"" + kLongKey +
                                       "\"/></bindings>" + padding + "</m>");
        mMaterial.SetImplementations({{"ImplementationKel", "large.xml"}});
        mEnvironment.SetTypeInfo(kLongKey, kLongKey);
        mScene.SetKeywords({{kLongKey, ""}});
        mTexture.SetTypeInfo("Texture", "Noise");
        Probe::Get().textureAssets = {&mTexture};
        Kel::Tarvo::Recorder::Reset();
        Kel::Tarvo::Recorder::AnswerDevice(true);
    }

    /// Makes every call once.
    Answers Run()
    {
        using norvane::platform::core::string::UTF8String;
        Answers answers;
        const UTF8String name("ImplementationKel");
        UTF8String description, tag;
        {
            Kel::Sorn::TranslationOptions options;
            options.UseFallback(true);
            Kel::Sorn::SornAssetTranslator translator(mDevice);
            for (const bool tarvo : {false, true}) {
                translator.Options().UseTarvo(tarvo);
                bool translated = translator.TranslateMaterial(mMaterial) != nullptr;
                translated = translator.TranslateEnvironmentScene(mEnvironment, true) && translated;
                translated = translator.TranslateEnvironmentReflection(mEnvironment) && translated;
                translated = translator.TranslateLight(mLight) && translated;
                translated = translator.TranslateSceneEffect(mScene) && translated;
                answers.translated = translated && answers.translated;
            }
            answers.found = Kel::Sorn::GetImplementation(mMaterial, name, description, tag);
        }
        answers.tag = tag.string();
        return answers;
    }

private:
    TempFolder mFolder;
    norvane::platform::assets::Asset mMaterial, mEnvironment, mLight, mScene, mTexture;
    Kel::Devices::VirtualDevice mDevice;
};

} // namespace SornTest
