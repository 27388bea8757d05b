#include "bench/BenchSetup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "KelSorn/platform/devices/PluginHandler.h"
#include "KelSorn/platform/objects/UString.h"
#include "standins/devices/PluginFolders.h"
#include "tests/support/BuildTree.h"

namespace SornBench {

namespace {

namespace fs = std::filesystem;
using Kel::Sorn::SornAssetTranslator;

// The key of index for kind; the light has the one key "Light".
std::string KeyText(Kind kind, int index)
{
    const std::string number = std::to_string(index);
    switch (kind) {
    case Kind::Material:
        return "Tag" + number; // the tag of its bindings document
    // Both environment kinds give the same text, so one asset per index serves the two of them.
    case Kind::EnvironmentScene:
    case Kind::EnvironmentReflection:
        return "Kind" + number; // the first string of the asset's type query
    case Kind::SceneEffect:
        return "Effect" + number; // the asset's first keyword
    case Kind::Light:
        break;
    }
    return Kel::Sorn::kLightKey;
}

// A bindings document shaped like the sample library's, with the tag of key
// index, padded after its desc with parameter elements to about bytes bytes.
std::string BindingsText(int index, std::size_t bytes = 0)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<implementation>\n  <bindings>\n    <desc val=\"Bench "
                       "material " +
                       std::to_string(index) + "\" tag=\"" + KeyText(Kind::Material, index) + "\"/>\n";
    const std::string end = "  </bindings>\n</implementation>\n";
    // The closing lines count towards the size, so the result reaches bytes and overshoots by less
    // than one element (45 characters for p0 to p9). With bytes 0 no element is added.
    for (int parameter = 0; text.size() + end.size() < bytes; ++parameter)
        text += "    <param name=\"p" + std::to_string(parameter) + "\" value=\"0.25 0.5 0.75\"/>\n";
    return text + end;
}

} // namespace

std::string ModuleFolder() { return SornTest::InBuildFolder("lib/kelsorn", "bench-module"); }

Setup& Setup::Get()
{
    // Built by the first caller, while callers on other threads wait; destroyed at exit, which
    // removes the folder.
    static Setup setup;
    return setup;
}

Setup::Setup()
{
    mFolder = (fs::temp_directory_path() / ("sorn-bench-" + std::to_string(std::random_device()()))).string();
    fs::create_directories(fs::path(mFolder) / "bindings");
    norvane::platform::assets::Library::SetRoot(mFolder);
    for (int index = 0; index < kKeys; ++index) {
        std::ofstream(BindingsFile(index)) << BindingsText(index);

        auto environment = std::make_unique<Asset>();
        environment->SetTypeInfo(KeyOf(Kind::EnvironmentScene, index), "Variant");
        mEnvironments.push_back(std::move(environment));

        auto scene = std::make_unique<Asset>();
        scene->SetKeywords({{KeyOf(Kind::SceneEffect, index), ""}});
        mScenes.push_back(std::move(scene));

        auto material = std::make_unique<Asset>();
        material->SetImplementations({{"ImplementationKel", "bindings/tag" + std::to_string(index) + ".xml"}});
        mMaterials.push_back(std::move(material));
    }
    mLight = std::make_unique<Asset>();

    Kel::Devices::Sys::SetPluginFolders({ModuleFolder()});
    mOneKey = NewTranslator();
    mTenKeys = NewTranslator();
    Warm(*mOneKey, kMeasuredKey, kMeasuredKey);
    Warm(*mTenKeys, 0, kKeys - 1);
    mModule = Kel::Devices::Sys::PluginHandler()->LoadPlugin(Kel::Objects::Intern(L"KelMirel-2_7.dll"));
    if (!mModule || !mOneKey->TranslateLight(*mLight)) {
        std::fprintf(stderr, "sorn-bench: the lean module in %s does not load\n", ModuleFolder().c_str());
        std::exit(1);
    }
}

Setup::~Setup()
{
    std::error_code ignored;
    // The error_code overload reports failure without throwing, so a file still in use cannot end
    // the process from this destructor.
    fs::remove_all(mFolder, ignored);
}

void Setup::Warm(SornAssetTranslator& translator, int first, int last)
{
    for (int index = first; index <= last; ++index) {
        translator.TranslateEnvironmentScene(*mEnvironments[index], true);
        translator.TranslateEnvironmentReflection(*mEnvironments[index]);
        translator.TranslateSceneEffect(*mScenes[index]);
        translator.TranslateMaterial(*mMaterials[index]);
    }
    // Outside the loop because the light has a single key, whatever the range.
    translator.TranslateLight(*mLight);
}

// Any count other than 1 gets the translator with all ten keys.
SornAssetTranslator& Setup::Translator(int keys) { return keys == 1 ? *mOneKey : *mTenKeys; }

std::unique_ptr<SornAssetTranslator> Setup::NewTranslator() { return std::make_unique<SornAssetTranslator>(mDevice); }

// The index is not checked and must lie from 0 to kKeys - 1, except for the light, which ignores
// it.
Asset& Setup::AssetOf(Kind kind, int index)
{
    switch (kind) {
    case Kind::EnvironmentScene:
    case Kind::EnvironmentReflection:
        return *mEnvironments[index];
    case Kind::SceneEffect:
        return *mScenes[index];
    case Kind::Material:
        return *mMaterials[index];
    case Kind::Light:
        break;
    }
    return *mLight;
}

std::string Setup::KeyOf(Kind kind, int index) const { return KeyText(kind, index); }

Asset& Setup::Material(int index, int textures)
{
    if (textures == 0)
        return *mMaterials[index];
    while (mTextureAssets.size() < static_cast<std::size_t>(textures))
        mTextureAssets.push_back(std::make_shared<Asset>());
    auto material = std::make_unique<Asset>();
    material->SetImplementations({{"ImplementationKel", "bindings/tag" + std::to_string(index) + ".xml"}});
    std::vector<const Asset*> used;
    for (int texture = 0; texture < textures; ++texture)
        used.push_back(mTextureAssets[static_cast<std::size_t>(texture)].get());
    material->SetTextures(used.data(), used.size());
    mTexturedMaterials.push_back(std::move(material));
    return *mTexturedMaterials.back();
}

std::string Setup::BindingsFile(int index) const
{
    return (fs::path(mFolder) / "bindings" / ("tag" + std::to_string(index) + ".xml")).string();
}

std::string Setup::WriteBindings(const std::string& name, int index, std::size_t bytes)
{
    const std::lock_guard<std::mutex> lock(mWriting);
    // Binary mode keeps newlines as single characters, so the file has exactly the size
    // BindingsText produced.
    std::ofstream((fs::path(mFolder) / "bindings" / name).string(), std::ios::binary) << BindingsText(index, bytes);
    return "bindings/" + name;
}

// Takes the whole value that WriteBindings answers, "bindings/" included, not the bare file name.
std::unique_ptr<Asset> Setup::MaterialBoundTo(const std::string& implementation) const
{
    auto material = std::make_unique<Asset>();
    material->SetImplementations({{"ImplementationKel", implementation}});
    return material;
}

void* Setup::EntryPoint(const char* name) const
{
    return Kel::Devices::Sys::PluginHandler()->GetEntryPoint(mModule, name);
}

Kel::Sorn::MaterialTranslationFunction Setup::MaterialFunction() const
{
    return Getter<Kind::Material>()(KeyOf(Kind::Material, kMeasuredKey).c_str());
}

} // namespace SornBench
