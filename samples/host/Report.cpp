/*
 * Translates one asset at a time and records what came out of it or why nothing did. Translate
 * chooses a handler by the asset's kind; the handler sets the key, asks the translator, and then
 * either describes the object it got or works out a reason by repeating the steps that could have
 * failed. What a translation left behind is found by comparing the device's texture list and the
 * toolkit's counters with marks taken beforehand, so other work on the same device in between
 * would be credited to this asset. mModule.BeginTranslation comes before each request to the
 * translator, because the reasons are read from mModule afterwards.
 */
#include "samples/host/Report.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "KelSorn/os/Path.h"
#include "KelSorn/platform/devices/Device.h"
#include "KelSorn/platform/objects/UString.h"
#include "samples/host/Settings.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/files/UninterruptedFs.h"
#include "standins/tarvo/Recorder.h"
#include "KelSorn/translator/KelSorn.h"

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
    // One '?' is written for each wchar_t, so a character outside the basic plane gives two where
    // wchar_t has 16 bits.
    for (const wchar_t* c = name->Text(); *c; ++c)
        text += *c < 0x80 ? static_cast<char>(*c) : '?';
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A path with '/' between folders, as the report names files on every platform.
std::string Slashed(std::string path)
{
    // Only the platform's own separator is replaced. Where that is '/', a backslash is an ordinary
    // character of a file name and has to stay.
    if (Kel::Native::kSeparator != '/')
        std::replace(path.begin(), path.end(), Kel::Native::kSeparator, '/');
    return path;
}

std::string WithLabel(const std::string& what, const std::string& label)
{
    return label.empty() ? what : what + ": " + label;
}

} // namespace

const char* OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Translated:
        return "translated";
    case Outcome::Failed:
        return "failed";
    case Outcome::Skipped:
        return "skipped";
    }
    // Reached only by a value outside the cases above; the empty string keeps the result usable as
    // text, which a null pointer would not be.
    return "";
}

// Where the device's textures and the toolkit's record stood before a translation.
struct Report::Marks {
    std::size_t textures;
    Kel::Tarvo::Recorder::Record toolkit;
};

Report::Report(Kel::Devices::VirtualDevice& device, Kel::Sorn::SornAssetTranslator& translator,
               const ModuleCheck& module, bool backdrop, bool withToolkit, std::string root)
    : mDevice(device),
      mTranslator(translator),
      mModule(module),
      mBackdrop(backdrop),
      mWithToolkit(withToolkit),
      mRoot(Slashed(root))
{
    // The closing '/' makes the prefix test in Translate match whole folder names: with "/lib/" as
    // root, a file under "/library/" keeps its full path.
    if (mRoot.empty() || mRoot.back() != '/')
        mRoot += '/';
}

// Notes how many textures there are, not which ones, so what comes later in the list counts as
// new. Without the toolkit option the second half is an empty record, which RecordToolkit returns
// before reading.
Report::Marks Report::Mark() const
{
    return {mDevice.TextureInstances().size(),
            mWithToolkit ? Kel::Tarvo::Recorder::Recorded() : Kel::Tarvo::Recorder::Record()};
}

AssetRecord Report::Translate(Asset& asset)
{
    AssetRecord record;
    record.file = Slashed(asset.File().string());
    // With the root "/lib/", the file "/lib/wood/oak" is recorded as "wood/oak". A file outside
    // the root keeps its whole path.
    if (record.file.compare(0, mRoot.size(), mRoot) == 0)
        record.file.erase(0, mRoot.size());
    record.kind = asset.Kind();
    record.name = asset.Name();
    // A steady clock, so that a change of the system time cannot distort the result. The span
    // covers the handler as a whole, including the search for a reason and a repeated translation.
    const auto start = std::chrono::steady_clock::now();
    record.outcome = Outcome::Translated; // until a step fails
    if (asset.Kind() == "material")
        Material(asset, record);
    else if (asset.Kind() == "environment")
        Environment(asset, record);
    else if (asset.Kind() == "light")
        Light(asset, record);
    else if (asset.Kind() == "scene")
        Scene(asset, record);
    else {
        // Set directly and not through Fail, because a skipped asset must not count as failed.
        record.outcome = Outcome::Skipped;
        record.reason = "not-translatable";
        record.reasonText = "not translated by itself; materials name it as a texture asset";
    }
    record.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return record;
}

// Looks the binding up before translating so that the record has its key even if the translation
// fails. mBindings keeps answers by document, so materials that name the same document share one
// lookup.
void Report::Material(Asset& asset, AssetRecord& record)
{
    std::string document;
    bool bound = false;
    std::pair<std::string, std::string>* binding = nullptr;
    if (BindingsDocument(asset, document) == Entry::Found) {
        auto found = mBindings.find(document);
        std::string description;
        std::string tag;
        // Only a lookup that answered is kept: one that failed may answer next time.
        if (found == mBindings.end() && LookUp(asset, description, tag))
            found = mBindings.emplace(document, std::make_pair(description, tag)).first;
        binding = found == mBindings.end() ? nullptr : &found->second;
        // A lookup can answer with an empty tag. That counts as no binding, and SetKey then
        // reports the key as none.
        bound = binding && !binding->second.empty();
    }
    SetKey(record, bound ? binding->first : std::string(), bound ? binding->second : std::string());

    // Taken after the lookup, so the differences cover the translation and not the reading of the
    // binding.
    const Marks before = Mark();
    mModule.BeginTranslation();
    Kel::Devices::EffectInstance* const effect = mTranslator.TranslateMaterial(asset);
    if (effect)
        RecordEffect(*effect, record);
    else
        MaterialReason(asset, record);
    // Comes after MaterialReason, which may translate the material a second time; textures made by
    // that attempt are therefore listed too. A failed material also lists the textures it made
    // before it gave up.
    RecordTextures(before, record);
    RecordToolkit(before, effect != nullptr, record);
}

// Asks for the scene and the reflection separately, and a failed scene does not stop the
// reflection. One failure is enough to fail the asset, while the half that worked stays in holds.
// The prefixes tell the two apart when both messages end up in one text. Textures and toolkit
// calls are not recorded for this kind.
void Report::Environment(Asset& asset, AssetRecord& record)
{
    UTF8String kind;
    UTF8String variant;
    asset.GetTypeInfo(kind, variant);
    record.key = kind.string();
    record.keyText = "kind " + Quoted(kind.string());

    mModule.BeginTranslation();
    Kel::Devices::AFragment* const scene = mTranslator.TranslateEnvironmentScene(asset, mBackdrop);
    if (scene)
        record.holds.emplace_back("scene", WithLabel("fragment " + Text(scene->Name()), mDevice.DebugLabel(scene)));
    else
        ModuleReason(record, Kind::EnvironmentScene, kind.string(), "kind", "scene: ");

    // Called again so that a missing reflection is explained by its own request and not by the
    // scene's.
    mModule.BeginTranslation();
    Kel::Devices::AFragmentInstance* const reflection = mTranslator.TranslateEnvironmentReflection(asset);
    if (reflection)
        record.holds.emplace_back("reflection", WithLabel("instance of " + Text(reflection->GetFragment()->Name()),
                                                          mDevice.DebugLabel(reflection)));
    else
        ModuleReason(record, Kind::EnvironmentReflection, kind.string(), "kind", "reflection: ");
}

void Report::Light(Asset& asset, AssetRecord& record)
{
    // The key is a constant and does not depend on the asset, so all lights ask the module for the
    // same entry.
    record.key = Kel::Sorn::kLightKey;
    record.keyText = Quoted(Kel::Sorn::kLightKey);
    const Marks before = Mark();
    mModule.BeginTranslation();
    Kel::Devices::LightInstance* const light = mTranslator.TranslateLight(asset);
    if (light)
        record.holds.emplace_back("light", WithLabel(Text(light->Type()), mDevice.DebugLabel(light)));
    else
        ModuleReason(record, Kind::Light, Kel::Sorn::kLightKey, "key");
    RecordToolkit(before, light != nullptr, record);
}

void Report::Scene(Asset& asset, AssetRecord& record)
{
    UTF8String effectName;
    UTF8String value;
    // The effect's name is taken from the keyword at index 0, and it serves both as the key and in
    // the message if the translation fails.
    asset.GetKeyword(0, effectName, value);
    record.key = effectName.string();
    record.keyText = "effect " + Quoted(effectName.string());
    mModule.BeginTranslation();
    Kel::Devices::AFragment* const fragment = mTranslator.TranslateSceneEffect(asset);
    if (fragment)
        record.holds.emplace_back("fragment", WithLabel(Text(fragment->Name()), mDevice.DebugLabel(fragment)));
    else
        ModuleReason(record, Kind::SceneEffect, effectName.string(), "effect");
}

namespace {

// The first failure names the record's reason; an environment's second only adds its words.
void Fail(AssetRecord& record, const char* code, const std::string& text)
{
    // Relies on Translate having set the outcome to Translated before any handler runs.
    if (record.outcome != Outcome::Failed) {
        record.outcome = Outcome::Failed;
        record.reason = code;
        record.reasonText = text;
    } else {
        // If the scene had no function and the reflection's getter threw, reason stays no-function
        // and the text reads "scene: ...; reflection: ...".
        record.reasonText += "; " + text;
    }
}

} // namespace

// Finds out after the event why a translation answered null, by putting the same key to the module
// again. The checks run from the earliest step to the latest: the load, the getter, the function,
// and last the function's own answer. Each cause is named only once those before it are ruled out.
void Report::ModuleReason(AssetRecord& record, Kind kind, const std::string& key, const char* keyName,
                          const std::string& prefix)
{
    // The load this translation asked for, as it failed; the summary says why.
    if (!mModule.TranslationFailure().empty() || !mModule.Taken())
        return Fail(record, "module-not-loaded", prefix + "the translation module did not load");
    const ModuleCheck::Lookup lookup = mModule.FindFunction(kind, key);
    if (lookup == ModuleCheck::Lookup::Threw)
        return Fail(record, "getter-threw",
                    prefix + "the module's " + KindLabel(kind) + " getter threw when asked for " + keyName + " " +
                        Quoted(key));
    if (lookup == ModuleCheck::Lookup::None)
        return Fail(record, "no-function",
                    prefix + "the module has no " + KindLabel(kind) + " function for " + keyName + " " + Quoted(key));
    // The module loaded and has the function, so what remains is that the function itself gave no
    // object.
    Fail(record, "function-answered-null",
         prefix + "the module's " + KindLabel(kind) + " function for " + keyName + " " + Quoted(key) +
             " answered null");
}

// The first entry with the right name wins and later duplicates are not looked at. document is
// written only when the result is Found. names collects entries up to the match, so it is the full
// list only when there is no match, which is the case where MaterialReason prints it.
Report::Entry Report::BindingsDocument(const Asset& asset, std::string& document, std::string* names)
{
    const norvane::platform::assets::IImplementationList* const list = asset.GetImplementationList();
    if (!list)
        return Entry::NoList;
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
        if (names)
            *names += (names->empty() ? "" : ", ") + name.string();
    }
    // The list is released on both outcomes, which is why the loop ends through a flag and not by
    // returning from inside.
    list->Release();
    return found ? Entry::Found : Entry::NoEntry;
}

void Report::RecordEffect(const Kel::Devices::EffectInstance& effect, AssetRecord& record)
{
    // Null for an effect instance of another class; the words about image-based lighting are then
    // left out.
    const auto* const basic = dynamic_cast<const Kel::Devices::BasicMaterialEffectInstance*>(&effect);
    std::string what = Text(effect.GetEffect()->Name());
    if (basic)
        what += basic->UseIBLFlag() ? ", image-based lighting on" : ", image-based lighting off";
    record.holds.emplace_back("effect", WithLabel(what, mDevice.DebugLabel(&effect)));
}

bool Report::LookUp(const Asset& asset, std::string& description, std::string& tag)
{
    // Twice at most: a lookup that fails and then answers failed for a reason
    // that did not last (a call that failed once), not for its document.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // New strings for each attempt, and the caller's are set only on success, so nothing half
        // read by a failed call gets out.
        UTF8String readDescription;
        UTF8String readTag;
        if (Kel::Sorn::GetImplementation(asset, UTF8String(kImplementationName), readDescription, readTag)) {
            description = readDescription.string();
            tag = readTag.string();
            return true;
        }
    }
    return false;
}

// A tag "oak" with the description "Oak" gives: tag "oak" (ImplementationKel "Oak"). Without a
// tag, the key is empty and the text says none. MaterialReason calls this again when a later
// lookup answers, replacing what Material had set.
void Report::SetKey(AssetRecord& record, const std::string& description, const std::string& tag)
{
    record.key = tag;
    record.keyText = !tag.empty() ? "tag " + Quoted(tag) + " (" + kImplementationName + " " + Quoted(description) + ")"
                                  : std::string("none (no usable ") + kImplementationName + ")";
}

// Called once the lookup has failed, to find out at which step. It resolves the name, looks at the
// file, and blames the content only when both of those worked.
void Report::DocumentReason(const std::string& document, AssetRecord& record)
{
    const std::string named = "its bindings document " + Quoted(document);
    // Each look is made once more when a call failed, so that what is said
    // is what the document is, not what one failed call made of it.
    UTF8String file;
    std::string failure;
    bool resolved = false;
    // The second round runs only if the first left a failure message. A name that is refused
    // without one is a plain answer, reported as lying outside the library, and is not asked
    // again.
    for (int attempt = 0; attempt < 2 && (attempt == 0 || !failure.empty()); ++attempt) {
        resolved = norvane::platform::assets::GetIAssetLibraryManager()->GetResolver()->Resolve(
            UTF8String(document.c_str()), file);
        failure = resolved ? std::string() : norvane::platform::assets::Library::LastResolveFailure();
    }
    if (!failure.empty())
        return Fail(record, "bindings-unreadable", named + " cannot be resolved: " + failure);
    if (!resolved)
        return Fail(record, "bindings-outside-library", named + " is not a path inside the library");
    std::error_code error;
    std::filesystem::file_status status;
    // u8path reads the name as UTF-8, where the plain path constructor would use the platform's
    // own narrow encoding.
    const std::filesystem::path path = std::filesystem::u8path(file.string());
    for (int attempt = 0; attempt < 2 && (attempt == 0 || error); ++attempt)
        status = Kel::Native::UninterruptedFs(error, [&](std::error_code& e) { return std::filesystem::status(path, e); });
    // Tested before exists, because a look that failed can give a status of no known type. exists
    // is false for that, and the document would wrongly be called missing.
    if (Kel::Native::CallFailed(error))
        return Fail(record, "bindings-unreadable", named + " cannot be looked at: " + error.message());
    if (!std::filesystem::exists(status))
        return Fail(record, "bindings-missing", named + " cannot be read: there is no such file");
    Fail(record, "bindings-unreadable", named + " cannot be read or has no bindings/desc element");
}

// Follows the order in which a translation proceeds: the list, its entry, the load of the module,
// the binding, the function. The first step that fails gives the reason. If none does, the
// material is translated once more before the module's function is held responsible.
void Report::MaterialReason(Asset& asset, AssetRecord& record)
{
    std::string names;
    std::string document;
    const Entry entry = BindingsDocument(asset, document, &names);
    if (entry == Entry::NoList)
        return Fail(record, "no-implementation-list", "no implementation list");
    const bool found = entry == Entry::Found;
    if (!found)
        return Fail(record, "no-implementation-entry",
                    std::string("no ") + Quoted(kImplementationName) + " entry (the list has " +
                        (names.empty() ? std::string("no entries") : names) + ")");

    // The translation looks the binding up first, then asks for the module.
    if (!mModule.TranslationFailure().empty())
        return ModuleReason(record, Kind::Material, std::string(), "tag");
    std::string description;
    std::string tag;
    // Reads the binding afresh instead of using mBindings, so that the reason rests on what the
    // document answers now.
    if (!LookUp(asset, description, tag))
        return DocumentReason(document, record);
    // Material may have recorded the key as none if its own lookup failed, so the key is set again
    // from this answer.
    SetKey(record, description, tag);
    if (mModule.Taken()) {
        const ModuleCheck::Lookup lookup = mModule.FindFunction(Kind::Material, tag);
        if (lookup != ModuleCheck::Lookup::Found)
            return ModuleReason(record, Kind::Material, tag, "tag");
    }
    // The binding reads and the module has a function for its tag, or the
    // translation never reached the module: it is asked once more, and only
    // a failure that recurs is put down to a cause.
    mModule.BeginTranslation();
    if (const Kel::Devices::EffectInstance* const again = mTranslator.TranslateMaterial(asset)) {
        // The effect is listed under holds although the asset counts as failed, so the report
        // shows what the second attempt gave.
        RecordEffect(*again, record);
        return Fail(record, "not-reproduced",
                    "TranslateMaterial answered null, then an effect when asked again (its bindings document " +
                        Quoted(document) + ", tag " + Quoted(tag) + "): the failure did not recur");
    }
    // Both attempts answered null. BeginTranslation ran before the second, so the reason is drawn
    // from that one.
    ModuleReason(record, Kind::Material, tag, "tag");
}

void Report::RecordTextures(const Marks& before, AssetRecord& record)
{
    const auto& textures = mDevice.TextureInstances();
    // With 3 textures at the mark and 5 now, entries 3 and 4 belong to this asset.
    for (std::size_t index = before.textures; index < textures.size(); ++index) {
        const Kel::Devices::TextureInstance& texture = *textures[index];
        // The data counts as kept if the texture still has an attachment under this interface, and
        // as detached otherwise.
        const bool kept = texture.GetAttachment(Kel::Devices::ProceduralTextureData::InterfaceID()) != nullptr;
        record.textures.push_back({texture.Width(), texture.Height(), mDevice.DebugLabel(&texture), kept});
    }
}

void Report::RecordToolkit(const Marks& before, bool translated, AssetRecord& record)
{
    if (!mWithToolkit)
        return;
    // The counters tell whether a call came since the mark, but the details are those of a single
    // call of each kind. Several material calls in one translation would therefore still give one
    // line.
    const Kel::Tarvo::Recorder::Record now = Kel::Tarvo::Recorder::Recorded();
    const bool device = now.deviceCalls > before.toolkit.deviceCalls;
    const bool material = now.materialCalls > before.toolkit.materialCalls;
    const bool registered = now.registerCalls > before.toolkit.registerCalls;
    const bool light = now.lightCalls > before.toolkit.lightCalls;
    if (material) {
        const auto& call = now.material;
        std::string map = "no texture map";
        if (call.textures) {
            const std::size_t count = static_cast<std::size_t>(call.textureCount);
            map = "a texture map of " + std::to_string(call.textureBuckets) + " buckets holding " +
                  std::to_string(count) + (count == 1 ? " texture" : " textures");
        }
        record.toolkit.push_back("material for tag " + Quoted(call.tag.string()) + ", unit " + UnitName(call.unit) +
                                 ", scale " + NumberText(call.photometricScale) + ", " + map +
                                 (registered ? "; registered with the effect instance" : "; not registered"));
    } else if (device) {
        // The device was asked for but no material call followed, which is taken to mean that no
        // ray tracer was running.
        record.toolkit.push_back("no ray tracer running: the material was not handed over");
    }
    if (light) {
        const auto& call = now.light;
        record.toolkit.push_back("light " + (call.light ? Text(call.light->Type()) : std::string("(none)")) +
                                 ", key " + Quoted(call.key.string()) + ", unit " + UnitName(call.unit) + ", scale " +
                                 NumberText(call.photometricScale) + ", fallback " + (call.fallback ? "on" : "off"));
    }
    // Silence is worth a line only if the translation succeeded and its options use the toolkit;
    // in other cases no call was to be expected.
    if (!device && !material && !light && translated && mTranslator.Options().UseTarvo())
        record.toolkit.push_back("received nothing");
}

} // namespace SornHost
