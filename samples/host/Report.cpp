#include "samples/host/Report.h"

#include <filesystem>
#include <iomanip>
#include <ostream>

#include "platform/devices/Device.h"
#include "platform/objects/UString.h"
#include "samples/host/Settings.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/tarvo/Recorder.h"
#include "translator/KelSorn.h"

namespace SornHost {

namespace {

using norvane::platform::assets::Asset;
using norvane::platform::core::string::UTF8String;

const char* const kImplementationName = "ImplementationKel";

// Interned names are identifiers; anything beyond ASCII shows as '?'.
std::string Text(const Kel::Objects::UString* name)
{
    if (!name)
        return "(unnamed)";
    std::string text;
    for (const wchar_t* c = name->Text(); *c; ++c)
        text += *c < 0x80 ? static_cast<char>(*c) : '?';
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "1 texture", "2 textures".
std::string Count(std::size_t count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string WithLabel(const std::string& what, const std::string& label)
{
    return label.empty() ? what : what + ": " + label;
}

} // namespace

// Where the device's textures and the toolkit's record stood before a translation.
struct Report::Marks {
    std::size_t textures;
    Kel::Tarvo::Recorder::Record toolkit;
};

Report::Report(std::ostream& out, Kel::Devices::VirtualDevice& device, Kel::Sorn::SornAssetTranslator& translator,
               ModuleCheck& module, bool backdrop)
    : mOut(out), mDevice(device), mTranslator(translator), mModule(module), mBackdrop(backdrop)
{
}

Report::Marks Report::Mark() const
{
    return {mDevice.TextureInstances().size(), Kel::Tarvo::Recorder::Recorded()};
}

void Report::Line(const char* label, const std::string& text) const
{
    mOut << "  " << std::left << std::setw(12) << label << text << '\n';
}

void Report::Translate(Asset& asset)
{
    mOut << '\n'
         << asset.Kind() << "  " << asset.Name() << "  (" << std::filesystem::u8path(asset.File()).filename().u8string()
         << ")\n";
    bool translated = false;
    if (asset.Kind() == "material")
        translated = Material(asset);
    else if (asset.Kind() == "environment")
        translated = Environment(asset);
    else if (asset.Kind() == "light")
        translated = Light(asset);
    else if (asset.Kind() == "scene")
        translated = Scene(asset);
    else {
        Line("", "not translated by itself; materials name it as a texture asset");
        return;
    }
    ++mTotals.assets;
    ++(translated ? mTotals.translated : mTotals.failed);
}

bool Report::Material(Asset& asset)
{
    UTF8String description;
    UTF8String tag;
    const bool bound = Kel::Sorn::GetImplementation(asset, UTF8String(kImplementationName), description, tag);
    Line("key", bound ? "tag " + Quoted(tag.string()) + " (" + kImplementationName + " " +
                            Quoted(description.string()) + ")"
                      : std::string("none (no usable ") + kImplementationName + ")");

    const Marks before = Mark();
    Kel::Devices::EffectInstance* const effect = mTranslator.TranslateMaterial(asset);
    if (effect) {
        const auto* const basic = dynamic_cast<const Kel::Devices::BasicMaterialEffectInstance*>(effect);
        std::string what = Text(effect->GetEffect()->Name());
        if (basic)
            what += basic->UseIBLFlag() ? ", image-based lighting on" : ", image-based lighting off";
        Line("effect", WithLabel(what, mDevice.DebugLabel(effect)));
    } else {
        Line("failed", MaterialReason(asset, tag.string()));
    }
    PrintTextures(before);
    PrintToolkit(before, effect != nullptr);
    return effect != nullptr;
}

bool Report::Environment(Asset& asset)
{
    UTF8String kind;
    UTF8String variant;
    asset.GetTypeInfo(kind, variant);
    Line("key", "kind " + Quoted(kind.string()));

    Kel::Devices::AFragment* const scene = mTranslator.TranslateEnvironmentScene(asset, mBackdrop);
    if (scene)
        Line("scene", WithLabel("fragment " + Text(scene->Name()), mDevice.DebugLabel(scene)));
    else
        Line("failed", "scene: " + ModuleReason(Kind::EnvironmentScene, kind.string(), "kind"));

    Kel::Devices::AFragmentInstance* const reflection = mTranslator.TranslateEnvironmentReflection(asset);
    if (reflection)
        Line("reflection", WithLabel("instance of " + Text(reflection->GetFragment()->Name()),
                                     mDevice.DebugLabel(reflection)));
    else
        Line("failed", "reflection: " + ModuleReason(Kind::EnvironmentReflection, kind.string(), "kind"));
    return scene && reflection;
}

bool Report::Light(Asset& asset)
{
    Line("key", Quoted(Kel::Sorn::kLightKey));
    const Marks before = Mark();
    Kel::Devices::LightInstance* const light = mTranslator.TranslateLight(asset);
    if (light)
        Line("light", WithLabel(Text(light->Type()), mDevice.DebugLabel(light)));
    else
        Line("failed", ModuleReason(Kind::Light, Kel::Sorn::kLightKey, "key"));
    PrintToolkit(before, light != nullptr);
    return light != nullptr;
}

bool Report::Scene(Asset& asset)
{
    UTF8String effectName;
    UTF8String value;
    asset.GetKeyword(0, effectName, value);
    Line("key", "effect " + Quoted(effectName.string()));
    Kel::Devices::AFragment* const fragment = mTranslator.TranslateSceneEffect(asset);
    if (fragment)
        Line("fragment", WithLabel(Text(fragment->Name()), mDevice.DebugLabel(fragment)));
    else
        Line("failed", ModuleReason(Kind::SceneEffect, effectName.string(), "effect"));
    return fragment != nullptr;
}

std::string Report::ModuleReason(Kind kind, const std::string& key, const char* keyName)
{
    const std::string& failure = mModule.LoadFailure();
    if (!failure.empty())
        return "the translation module would not load: " + failure;
    if (!mModule.HasFunction(kind, key))
        return std::string("the module has no ") + KindName(kind) + " function for " + keyName + " " + Quoted(key);
    return std::string("the module's ") + KindName(kind) + " function for " + keyName + " " + Quoted(key) +
           " answered null";
}

std::string Report::MaterialReason(const Asset& asset, const std::string& tag)
{
    const norvane::platform::assets::IImplementationList* const list = asset.GetImplementationList();
    if (!list)
        return "no implementation list";
    std::string names;
    std::string document;
    bool found = false;
    for (std::int32_t index = 0; index < list->GetCount() && !found; ++index) {
        UTF8String name;
        list->GetName(index, name);
        if (name.string() == kImplementationName) {
            UTF8String value;
            list->GetValue(index, value);
            document = value.string();
            found = true;
        }
        names += (names.empty() ? "" : ", ") + name.string();
    }
    list->Release();
    if (!found)
        return std::string("no ") + Quoted(kImplementationName) + " entry (the list has " +
               (names.empty() ? std::string("no entries") : names) + ")";

    UTF8String description;
    UTF8String readTag;
    if (!Kel::Sorn::GetImplementation(asset, UTF8String(kImplementationName), description, readTag)) {
        UTF8String file;
        if (!norvane::platform::assets::GetIAssetLibraryManager()->GetResolver()->Resolve(UTF8String(document.c_str()),
                                                                                        file))
            return "its bindings document " + Quoted(document) + " is not a path inside the library";
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::u8path(file.string()), error))
            return "its bindings document " + Quoted(document) + " cannot be read: there is no such file";
        return "its bindings document " + Quoted(document) + " cannot be read or has no bindings/desc element";
    }
    return ModuleReason(Kind::Material, tag, "tag");
}

void Report::PrintTextures(const Marks& before)
{
    const auto& textures = mDevice.TextureInstances();
    for (std::size_t index = before.textures; index < textures.size(); ++index) {
        const Kel::Devices::TextureInstance& texture = *textures[index];
        const bool kept = texture.GetAttachment(Kel::Devices::ProceduralTextureData::InterfaceID()) != nullptr;
        const std::string size = std::to_string(texture.Width()) + "x" + std::to_string(texture.Height());
        Line("texture", WithLabel(size, mDevice.DebugLabel(&texture)) +
                            (kept ? ", procedural data kept" : ", procedural data detached"));
        ++mTotals.textures;
        mTotals.detached += kept ? 0 : 1;
    }
}

void Report::PrintToolkit(const Marks& before, bool translated)
{
    const Kel::Tarvo::Recorder::Record now = Kel::Tarvo::Recorder::Recorded();
    const bool device = now.deviceCalls > before.toolkit.deviceCalls;
    const bool material = now.materialCalls > before.toolkit.materialCalls;
    const bool registered = now.registerCalls > before.toolkit.registerCalls;
    const bool light = now.lightCalls > before.toolkit.lightCalls;
    if (material) {
        const auto& call = now.material;
        std::string map = "no texture map";
        if (call.textures)
            map = "a texture map of " + std::to_string(call.textureBuckets) + " buckets holding " +
                  Count(call.textureValues.size(), "texture");
        Line("toolkit", "material for tag " + Quoted(call.tag) + ", unit " + UnitName(call.unit) + ", scale " +
                            NumberText(call.photometricScale) + ", " + map +
                            (registered ? "; registered with the effect instance" : "; not registered"));
    } else if (device) {
        Line("toolkit", "no ray tracer running: the material was not handed over");
    }
    if (light) {
        const auto& call = now.light;
        Line("toolkit", "light " + (call.light ? Text(call.light->Type()) : std::string("(none)")) + ", key " +
                            Quoted(call.key) + ", unit " + UnitName(call.unit) + ", scale " +
                            NumberText(call.photometricScale) + ", fallback " + (call.fallback ? "on" : "off"));
    }
    if (!device && !material && !light && translated && mTranslator.Options().UseTarvo())
        Line("toolkit", "received nothing");
}

void Report::PrintSummary() const
{
    mOut << "\nSummary: " << mTotals.assets << " assets, " << mTotals.translated << " translated, " << mTotals.failed
         << " failed; " << mTotals.textures << " textures generated, " << mTotals.detached
         << " with procedural data detached\n";
}

} // namespace SornHost
