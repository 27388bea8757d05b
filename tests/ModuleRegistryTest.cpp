#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "KelSorn/modules/Module.h"
#include "KelSorn/modules/ModuleRegistry.h"
#include "standins/assets/Asset.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/PluginEnvironment.h"

namespace {

using Kel::Sorn::Kind;
using Kel::Sorn::kMirelModuleName;
using Kel::Sorn::Module;
using Kel::Sorn::ModuleRegistry;
using norvane::platform::assets::Asset;
using SornTest::CountingAllocator;
using SornTest::Probe;
using SornTest::RecordingPluginHandler;

class ModuleRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { SornTest::UseModule("complete"); }

    Module& Loaded()
    {
        Module* module = registry.GetModule(kMirelModuleName);
        EXPECT_NE(module, nullptr);
        return *module;
    }

    ModuleRegistry registry;
};

TEST_F(ModuleRegistryTest, GetterIsAskedUntilItAnswersThenNeverAgain)
{
    Probe& probe = Probe::Get();
    probe.answerAllKeys[Kind::SceneEffect] = false;
    Module& module = Loaded();

    EXPECT_EQ(module.LookupSceneEffectFunction("Fog"), nullptr);
    EXPECT_EQ(module.LookupSceneEffectFunction("Fog"), nullptr);
    EXPECT_EQ(probe.GetterCalls(Kind::SceneEffect), 2) << "a null answer is not cached";

    probe.answeredKeys[Kind::SceneEffect].insert("Fog");
    const auto function = module.LookupSceneEffectFunction("Fog");
    EXPECT_NE(function, nullptr);
    EXPECT_EQ(module.LookupSceneEffectFunction("Fog"), function);
    EXPECT_EQ(module.LookupSceneEffectFunction("Fog"), function);
    EXPECT_EQ(probe.GetterCalls(Kind::SceneEffect), 3);
}

TEST_F(ModuleRegistryTest, KeysAreExactByteStrings)
{
    Module& module = Loaded();
    // Case, the empty text, a key with bytes above 0x7F, a long key (beyond any inline string).
    const std::string longKey(200, 'k');
    for (int round = 0; round < 2; ++round) {
        for (const char* key : {"Key", "key", "KEY", "", "K\xC3\xA9y", "Key "})
            EXPECT_NE(module.LookupMaterialFunction(key), nullptr) << key;
        EXPECT_NE(module.LookupMaterialFunction(longKey.c_str()), nullptr);
    }
    const std::vector<std::string> asked = Probe::Get().getterKeys[Kind::Material];
    EXPECT_EQ(asked, (std::vector<std::string>{"Key", "key", "KEY", "", "K\xC3\xA9y", "Key ", longKey}));
}

// The cache remembers the entry it found last: a run of lookups that repeats,
// alternates and nearly matches keys must still answer each key's own value.
TEST(TranslationFunctionCacheTest, EveryLookupAnswersItsOwnKeysValue)
{
    static const int values[5] = {};
    Kel::Sorn::TranslationFunctionCache<const int*> cache;
    const char* const keys[] = {"Key", "key", "", "Key ", "Ke"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cache.Find(keys[i]), nullptr) << "not recorded yet: " << keys[i];
        cache.Record(keys[i], &values[i]);
    }
    // Each step differs from the one before by case, length, a trailing byte or
    // nothing at all; "K" and "Key  " were never recorded.
    const struct {
        const char* key;
        const int* value;
    } lookups[] = {
        {"Key", &values[0]}, {"Key", &values[0]}, {"key", &values[1]}, {"Key", &values[0]},
        {"Key ", &values[3]}, {"Ke", &values[4]}, {"K", nullptr},      {"Ke", &values[4]},
        {"", &values[2]},     {"", &values[2]},   {"Key  ", nullptr},  {"Key ", &values[3]},
    };
    for (const auto& lookup : lookups)
        EXPECT_EQ(cache.Find(lookup.key), lookup.value) << '"' << lookup.key << '"';

    // Many more entries rebalance the tree; the key remembered still matches.
    static const int more[200] = {};
    for (int i = 0; i < 200; ++i)
        cache.Record("More" + std::to_string(i), &more[i]);
    EXPECT_EQ(cache.Find("More199"), &more[199]);
    EXPECT_EQ(cache.Find("Key"), &values[0]);
    EXPECT_EQ(cache.Find("More0"), &more[0]);
}

// FindLast matches the text up to its first NUL against the entry found last,
// reading no further than the bound.
TEST(TranslationFunctionCacheTest, FindLastMatchesTheTextUpToItsNul)
{
    static const int fog = 0;
    static const int empty = 0;
    Kel::Sorn::TranslationFunctionCache<const int*> cache;
    EXPECT_EQ(cache.FindLast("", 0), nullptr) << "nothing found yet";
    cache.Record("", &empty);
    cache.Record("Fog", &fog); // recorded last, so remembered
    const struct {
        std::string text; // NUL-terminated at text.size() by std::string
        const int* value;
    } lookups[] = {
        {"Fog", &fog},
        {std::string("Fog\0x", 5), &fog}, // the key ends at the first NUL
        {"Fogg", nullptr},
        {"Fo", nullptr},
        {"Fig", nullptr},
        {"", nullptr}, // recorded, but not the entry found last
    };
    for (const auto& lookup : lookups)
        EXPECT_EQ(cache.FindLast(lookup.text.c_str(), lookup.text.size()), lookup.value) << '"' << lookup.text << '"';

    EXPECT_EQ(cache.Find(""), &empty);
    EXPECT_EQ(cache.FindLast("", 0), &empty);
    EXPECT_EQ(cache.FindLast("x", 1), nullptr);
}

// The remembered key is compared in words for some lengths: every byte of it
// counts, at every length on both sides of each word size.
TEST(TranslationFunctionCacheTest, FindLastComparesEveryByteAtEveryLength)
{
    static const int value = 0;
    for (std::size_t length = 1; length <= 20; ++length) {
        std::string key;
        for (std::size_t i = 0; i < length; ++i)
            key += static_cast<char>('a' + i);
        Kel::Sorn::TranslationFunctionCache<const int*> cache;
        cache.Record(key, &value);
        EXPECT_EQ(cache.FindLast(key.c_str(), key.size()), &value) << key;
        for (std::size_t at = 0; at < length; ++at) {
            std::string other = key;
            other[at] = 'Z';
            EXPECT_EQ(cache.FindLast(other.c_str(), other.size()), nullptr) << other;
        }
    }
}

TEST_F(ModuleRegistryTest, EachKindHasItsOwnCache)
{
    Module& module = Loaded();
    Asset asset;
    asset.SetTypeInfo("Light", "");
    for (int round = 0; round < 2; ++round) {
        module.LookupMaterialFunction("Light");
        module.LookupEnvironmentSceneFunction(asset);
        module.LookupEnvironmentReflectionFunction(asset);
        module.LookupLightFunction("Light");
        module.LookupSceneEffectFunction("Light");
    }
    for (Kind kind : Kel::Sorn::kKinds)
        EXPECT_EQ(Probe::Get().GetterCalls(kind), 1) << Kel::Sorn::KindName(kind);
}

TEST_F(ModuleRegistryTest, EnvironmentLookupsKeyOnTheFirstTypeString)
{
    Module& module = Loaded();
    Asset sky1, sky2, studio;
    sky1.SetTypeInfo("Sky", "Dawn");
    sky2.SetTypeInfo("Sky", "Dusk"); // the second string is not part of the key
    studio.SetTypeInfo("Studio", "Dawn");

    const auto function = module.LookupEnvironmentSceneFunction(sky1);
    EXPECT_EQ(module.LookupEnvironmentSceneFunction(sky2), function);
    EXPECT_NE(module.LookupEnvironmentSceneFunction(studio), nullptr);
    EXPECT_EQ(module.LookupEnvironmentSceneFunction(sky1), function);
    EXPECT_EQ(Probe::Get().getterKeys[Kind::EnvironmentScene], (std::vector<std::string>{"Sky", "Studio"}));
    EXPECT_EQ(sky1.TypeInfoQueries(), 2) << "the asset is asked at every lookup, cached or not";
}

TEST_F(ModuleRegistryTest, AnyFileNameIsLookedUpInThePluginFolders)
{
    RecordingPluginHandler handler;
    EXPECT_EQ(registry.GetModule("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(registry.GetModule("../complete/KelMirel-2_7.dll"), nullptr) << "a name never leaves the folders";
    EXPECT_EQ(registry.GetModule(nullptr), nullptr);
    EXPECT_EQ(handler.loads.size(), 2u);
    EXPECT_STREQ(handler.loads[0]->Text(), L"NoSuchModule.dll");
    EXPECT_NE(registry.GetModule(kMirelModuleName), nullptr);
    // Asked again, the module's record answers its own name only, not the next of the same length.
    EXPECT_NE(registry.GetModule(kMirelModuleName), nullptr);
    static_assert(std::string_view("NoSuchModule.dll").size() == std::string_view(kMirelModuleName).size(),
                  "two names of one length");
    EXPECT_EQ(registry.GetModule("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(handler.loads.size(), 4u);
}

// Allocation failures while loading: what is recorded decides whether the next request loads again.
TEST(ModuleRegistryAllocationTest, FailuresWhileLoading)
{
    struct Case {
        const char* what;
        long failAt;     // request index counted from the first GetModule
        bool failOnward; // every request from there on fails
        bool loaded;     // the failing request got as far as the load
        bool retried;    // the next request loads again
    };
    const Case cases[] = {
        {"wide name buffer", 0, false, false, true},
        {"module record", 1, false, true, false}, // recorded without a module
        {"registry entry", 2, true, true, true},  // the record is freed again, nothing recorded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SornTest::UseModule("complete");
        CountingAllocator allocator;
        RecordingPluginHandler handler;
        {
            ModuleRegistry registry;
            c.failOnward ? allocator.FailFrom(c.failAt) : allocator.FailAt(c.failAt);
            EXPECT_EQ(registry.GetModule(kMirelModuleName), nullptr);
            allocator.FailNothing();
            Module* again = registry.GetModule(kMirelModuleName);
            EXPECT_EQ(again != nullptr, c.retried);
            EXPECT_EQ(handler.loads.size(), std::size_t{c.loaded} + c.retried);
            EXPECT_EQ(registry.GetModule(kMirelModuleName), again);
        }
        EXPECT_EQ(allocator.Live(), 0);
        EXPECT_EQ(allocator.ForeignFrees(), 0);
    }
}

TEST(ModuleRegistryAllocationTest, CacheThatCannotStoreStillAnswers)
{
    SornTest::UseModule("complete");
    CountingAllocator allocator;
    {
        ModuleRegistry registry;
        Module* module = registry.GetModule(kMirelModuleName);
        ASSERT_NE(module, nullptr);
        allocator.FailFrom(0);
        const auto function = module->LookupLightFunction("Light");
        EXPECT_NE(function, nullptr) << "the getter's answer, uncached";
        allocator.FailNothing();
        EXPECT_EQ(module->LookupLightFunction("Light"), function);
        EXPECT_EQ(module->LookupLightFunction("Light"), function);
        EXPECT_EQ(Probe::Get().GetterCalls(Kind::Light), 2);
    }
    EXPECT_EQ(allocator.Live(), 0);
}

} // namespace
