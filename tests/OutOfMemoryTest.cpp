// Every allocation of every operation refused in turn, alone and with all that
// follow it: each run ends with the documented outcome, throws nothing and
// gives every block back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KelSorn/modules/Module.h"
#include "KelSorn/modules/ModuleRegistry.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/sdk/KeptParserContext.h"
#include "standins/tarvo/Recorder.h"
#include "tests/support/AllocationSweep.h"
#include "tests/support/GlobalHeap.h"
#include "tests/support/MapTools.h"
#include "tests/support/PluginEnvironment.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XmlAllocator.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

using Kel::Devices::VirtualDevice;
using Kel::Objects::KelDelete;
using Kel::Objects::ObjModel;
using Kel::Sorn::Kind;
using Kel::Sorn::kMirelModuleName;
using Kel::Sorn::Module;
using Kel::Sorn::ModuleRegistry;
using Kel::Sorn::SornAssetTranslator;
using norvane::platform::assets::Asset;
using SornTest::FailurePoint;
using SornTest::Probe;
using SornTest::RecordingPluginHandler;
using SornTest::SweepAllocations;
using namespace SornTest::MapTools;
using sornsdk_cm_infra::DropKeptParserContext;
using sornsdk_cm_infra::KeptParserContextUses;
namespace Recorder = Kel::Tarvo::Recorder;

// libxml2 allocates through counting, failing functions from its first use on.
const bool kXmlCounted = SornTest::XmlAllocator::Install();

// Longer than any inline string, so that cache keys take blocks of their own.
const char* const kLongKey = "A key longer than any inline string";

TEST(OutOfMemoryTest, TranslatorConstruction)
{
    SweepAllocations("translator construction", [](FailurePoint& point) {
        SornTest::UseModule("complete");
        RecordingPluginHandler handler;
        VirtualDevice device;
        Asset asset;
        {
            point.Arm();
            SornAssetTranslator translator(device);
            point.Disarm();
            // Without its registry the translator answers null and asks nothing of the handler.
            EXPECT_EQ(translator.TranslateLight(asset) != nullptr, !point.Failed());
            EXPECT_EQ(handler.loads.size(), point.Failed() ? 0u : 1u);
        }
        EXPECT_EQ(device.ReferenceCount(), 0);
    });
}

// The first translation of a translator loads the module and caches the function it uses.
TEST(OutOfMemoryTest, FirstTranslation)
{
    struct Case {
        const char* what;
        Kind kind;
        bool (*translate)(SornAssetTranslator&, Asset&); // whether it answered an object
    };
    const Case cases[] = {
        {"first scene-effect translation", Kind::SceneEffect,
         [](SornAssetTranslator& t, Asset& a) { return t.TranslateSceneEffect(a) != nullptr; }},
        {"first material translation, no map", Kind::Material,
         [](SornAssetTranslator& t, Asset& a) { return t.TranslateMaterial(a) != nullptr; }},
    };
    SornTest::TempFolder folder;
    norvane::platform::assets::Library::SetRoot(folder.Path());
    folder.Write("long.xml", std::string("<m><bindings><desc tag=\"") + kLongKey + "\"/></bindings></m>");
    for (const Case& c : cases) {
        SweepAllocations(c.what, [&c](FailurePoint& point) {
            SornTest::UseModule("complete");
            RecordingPluginHandler handler;
            VirtualDevice device;
            Asset asset;
            asset.SetKeywords({{kLongKey, ""}});
            asset.SetImplementations({{"ImplementationKel", "long.xml"}});
            SornAssetTranslator translator(device);

            point.Arm();
            const bool first = c.translate(translator, asset);
            point.Disarm();
            const bool second = c.translate(translator, asset);

            // Refusing the Module record alone leaves the name recorded without a
            // module: no further attempt. Any other refusal records nothing (the
            // next request loads again) or only leaves the function uncached.
            const std::vector<std::size_t> refused = point.GetAllocator().FailedSizes();
            const bool recordRefused =
                point.GetMode() == FailurePoint::kOne && !refused.empty() && refused.front() == sizeof(Module);
            // Without the buffer for its wide name the module is not even asked for.
            const bool nameRefused =
                !refused.empty() && refused.front() == (std::strlen(kMirelModuleName) + 1) * sizeof(wchar_t);
            EXPECT_EQ(!first && !second, recordRefused);
            EXPECT_TRUE(first || point.Failed());
            if (recordRefused) {
                EXPECT_EQ(handler.loads.size(), 1u);
                return;
            }
            EXPECT_TRUE(second);
            EXPECT_EQ(handler.loads.size(), first || nameRefused ? 1u : 2u);
            EXPECT_EQ(Probe::Get().GetterCalls(c.kind), first && point.Failed() ? 2 : 1)
                << "an answer the cache could not store is asked for again";
        });
    }
}

// With the map lent, every texture the module records is detached at the end;
// one it could not record keeps its procedural data.
TEST(OutOfMemoryTest, MaterialTranslationWithTheMap)
{
    SornTest::TempFolder folder;
    norvane::platform::assets::Library::SetRoot(folder.Path());
    folder.Write("steel.xml", R"(<m><bindings><desc tag="Steel"/></bindings></m>)");
    // 40 texture keys share bucket 0 (so that it grows past 32), 3 more spread.
    std::vector<const void*> textureKeys;
    for (std::uint64_t i = 1; i <= 40; ++i)
        textureKeys.push_back(Key(i * 41));
    for (std::uint64_t i = 1; i <= 3; ++i)
        textureKeys.push_back(Key(i * 41 + i));

    SweepAllocations("material translation with the map", [&](FailurePoint& point) {
        SornTest::UseModule("complete");
        Recorder::Reset();
        VirtualDevice device;
        Asset material;
        material.SetImplementations({{"ImplementationKel", "steel.xml"}});
        SornAssetTranslator translator(device);
        translator.Options().UseTarvo(true);
        ASSERT_NE(translator.TranslateMaterial(material), nullptr) << "loads and caches";

        Probe& probe = Probe::Get();
        probe.textureAssets = textureKeys;
        probe.texturesMade.clear();
        probe.hookCalls.clear();
        std::string brokenRule = "not checked";
        int held = -1;
        const Map* lent = nullptr;
        probe.onHook = [&](const void* map) {
            if (map) {
                lent = static_cast<const Map*>(map);
            } else if (lent) {
                // Taken back: the map still exists, filled by the module.
                brokenRule = BrokenMapRule(*lent);
                held = lent->mEntryCount;
            }
        };
        Recorder::Reset();

        point.Arm();
        const auto* const effect = translator.TranslateMaterial(material);
        point.Disarm();
        probe.onHook = nullptr;
        EXPECT_NE(effect, nullptr) << "a map that cannot be had never stops the translation";

        const Recorder::Record toolkit = Recorder::Recorded();
        const bool mapRefused = point.Failed() && point.At() == 0;
        ASSERT_EQ(probe.hookCalls.size(), mapRefused ? 1u : 2u);
        EXPECT_EQ(toolkit.material.textures, probe.hookCalls.front().map);
        if (mapRefused) {
            EXPECT_EQ(probe.hookCalls.front().map, nullptr) << "the hook is told there is no map";
            held = 0;
        } else {
            EXPECT_EQ(brokenRule, "");
            EXPECT_EQ(toolkit.material.textureCount, held);
        }
        EXPECT_TRUE(held == static_cast<int>(textureKeys.size()) || point.Failed());
        int detached = 0;
        for (const void* texture : probe.texturesMade)
            detached += static_cast<const Kel::Devices::TextureInstance*>(texture)->GetAttachment(
                            Kel::Devices::ProceduralTextureData::InterfaceID()) == nullptr;
        EXPECT_EQ(detached, held) << "only what the map held is detached";
    });
}

TEST(OutOfMemoryTest, FirstLookupOfEachKind)
{
    using Lookup = std::function<std::uintptr_t(Module&, const Asset&)>;
    auto address = [](auto function) { return reinterpret_cast<std::uintptr_t>(function); };
    struct Case {
        const char* what;
        Kind kind;
        Lookup lookup;
    };
    const Case cases[] = {
        {"material lookup", Kind::Material,
         [&](Module& m, const Asset&) { return address(m.LookupMaterialFunction(kLongKey)); }},
        {"environment-scene lookup", Kind::EnvironmentScene,
         [&](Module& m, const Asset& a) { return address(m.LookupEnvironmentSceneFunction(a)); }},
        {"environment-reflection lookup", Kind::EnvironmentReflection,
         [&](Module& m, const Asset& a) { return address(m.LookupEnvironmentReflectionFunction(a)); }},
        {"light lookup", Kind::Light,
         [&](Module& m, const Asset&) { return address(m.LookupLightFunction(Kel::Sorn::kLightKey)); }},
        {"scene-effect lookup", Kind::SceneEffect,
         [&](Module& m, const Asset&) { return address(m.LookupSceneEffectFunction(kLongKey)); }},
    };
    for (const Case& c : cases) {
        SweepAllocations(c.what, [&](FailurePoint& point) {
            SornTest::UseModule("complete");
            Asset asset;
            asset.SetTypeInfo(kLongKey, "");
            ModuleRegistry registry;
            Module* const module = registry.GetModule(kMirelModuleName);
            ASSERT_NE(module, nullptr);

            point.Arm();
            const std::uintptr_t first = c.lookup(*module, asset);
            point.Disarm();
            // A cache that cannot store still answers the getter's function.
            EXPECT_NE(first, 0u);
            EXPECT_EQ(c.lookup(*module, asset), first);
            EXPECT_EQ(c.lookup(*module, asset), first);
            EXPECT_EQ(Probe::Get().GetterCalls(c.kind), point.Failed() ? 2 : 1);
        });
    }
}

// Keys for a filled map: 40 that share bucket 0 both among 41 and among 7
// buckets (so that redistribution grows a bucket), and 30 spread ones.
std::vector<std::uint64_t> FillKeys()
{
    std::vector<std::uint64_t> keys;
    for (std::uint64_t i = 1; i <= 40; ++i)
        keys.push_back(i * 41 * 7);
    for (std::uint64_t i = 1; i <= 30; ++i)
        keys.push_back(i * 13 + 5);
    return keys;
}

void Fill(Map& map)
{
    for (const std::uint64_t key : FillKeys())
        ASSERT_TRUE(RecordTexture(map, Key(key), ValueFor(key)));
}

/// The pairs of bucket b after redistributing source into count buckets, when nothing is dropped.
std::vector<std::pair<std::uint64_t, std::uint64_t>> Redistributed(const Contents& source, int count, int b)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    for (const auto& bucket : source)
        for (const auto& pair : bucket)
            if (BucketOf(pair.first, count) == b)
                pairs.push_back(pair);
    return pairs;
}

TEST(OutOfMemoryTest, MapConstruction)
{
    SweepAllocations("map construction", [](FailurePoint& point) {
        point.Arm();
        Map* const map = new (ObjModel::mDefaultAllocator) Map(41);
        point.Disarm();
        // Map object, then the bucket array, then each bucket's 32 entries in index order.
        const long first = point.Failed() ? point.At() : -1;
        EXPECT_EQ(map == nullptr, first == 0);
        if (!map)
            return;
        EXPECT_EQ(BrokenMapRule(*map), "");
        EXPECT_EQ(map->mBucketCount, first == 1 ? 0 : 41);
        for (int b = 0; b < map->mBucketCount; ++b) {
            const bool refused = point.GetMode() == FailurePoint::kOne ? b == first - 2 : first >= 0 && b >= first - 2;
            EXPECT_EQ(map->mBuckets[b].mCapacity, refused ? 0 : 32) << "bucket " << b;
        }
        KelDelete(map);
    });
}

TEST(OutOfMemoryTest, MapResize)
{
    for (const int count : {7, 97}) {
        SweepAllocations("map Resize to " + std::to_string(count), [count](FailurePoint& point) {
            Map map(41);
            Fill(map);
            const Contents before = Snapshot(map);

            point.Arm();
            const bool resized = map.Resize(count);
            point.Disarm();
            EXPECT_EQ(BrokenMapRule(map), "");
            EXPECT_TRUE(resized || point.Failed());
            if (!resized) {
                EXPECT_EQ(Snapshot(map), before) << "a refused array changes nothing";
                return;
            }
            ASSERT_EQ(map.mBucketCount, count);
            const Contents after = Snapshot(map);
            for (int b = 0; b < count; ++b) {
                const auto expected = Redistributed(before, count, b);
                EXPECT_TRUE(IsSubsequence(after[b], expected)) << "bucket " << b << " keeps the order";
                if (!point.Failed()) {
                    EXPECT_EQ(after[b], expected);
                }
            }
        });
    }
}

TEST(OutOfMemoryTest, MapClone)
{
    SweepAllocations("map Clone", [](FailurePoint& point) {
        Map map(41);
        Fill(map);
        const Contents before = Snapshot(map);

        point.Arm();
        Map* const clone = map.Clone();
        point.Disarm();
        EXPECT_EQ(Snapshot(map), before) << "the source is left alone";
        EXPECT_TRUE(clone || point.Failed());
        if (!clone)
            return;
        EXPECT_EQ(BrokenMapRule(*clone), "");
        // A copy whose array was refused is an empty map with no buckets.
        EXPECT_TRUE(clone->mBucketCount == 41 || (clone->mBucketCount == 0 && point.Failed()));
        const Contents copied = Snapshot(*clone);
        for (int b = 0; b < clone->mBucketCount; ++b)
            EXPECT_TRUE(IsSubsequence(copied[b], before[b])) << "bucket " << b;
        if (!point.Failed()) {
            EXPECT_EQ(copied, before);
        }
        KelDelete(clone);
    });
}

TEST(OutOfMemoryTest, ListGrowthAndReserve)
{
    struct Case {
        const char* what;
        int entries;                   // in the list before the operation
        std::function<bool(Bucket&)> operation;
        int capacity;                  // afterwards, when it succeeds
        int count;
    };
    const Case cases[] = {
        {"Append to a full bucket", 32, [](Bucket& b) { return b.Append(Entry{Key(99), ValueFor(99)}); }, 64, 33},
        {"Reserve beyond the count", 40, [](Bucket& b) { return b.Reserve(100); }, 100, 40},
        {"Reserve below the count", 40, [](Bucket& b) { return b.Reserve(10); }, 10, 10},
    };
    for (const Case& c : cases) {
        SweepAllocations(c.what, [&c](FailurePoint& point) {
            Bucket bucket;
            for (int i = 0; i < c.entries; ++i)
                ASSERT_TRUE(bucket.Append(Entry{Key(i + 1), ValueFor(i + 1)}));
            const auto before = Pairs(bucket);
            const int capacityBefore = bucket.mCapacity;

            point.Arm();
            const bool done = c.operation(bucket);
            point.Disarm();
            EXPECT_EQ(BrokenListRule(bucket), "");
            EXPECT_EQ(done, !point.Failed());
            if (!done) {
                EXPECT_EQ(Pairs(bucket), before) << "a refused block changes nothing";
                EXPECT_EQ(bucket.mCapacity, capacityBefore);
                return;
            }
            EXPECT_EQ(bucket.mCapacity, c.capacity);
            ASSERT_EQ(bucket.mCount, c.count);
            const auto after = Pairs(bucket);
            const std::size_t kept = std::min<std::size_t>(before.size(), after.size());
            EXPECT_TRUE(std::equal(after.begin(), after.begin() + kept, before.begin())) << "positions are kept";
        });
    }
}

TEST(OutOfMemoryTest, ListClone)
{
    SweepAllocations("list Clone", [](FailurePoint& point) {
        Bucket bucket;
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(bucket.Append(Entry{Key(i + 1), ValueFor(i + 1)}));

        point.Arm();
        List* const clone = bucket.Clone();
        point.Disarm();
        EXPECT_TRUE(clone || point.Failed());
        if (!clone)
            return;
        EXPECT_EQ(BrokenListRule(*clone), "");
        if (point.Failed()) {
            EXPECT_EQ(clone->mCount, 0) << "a copy without storage is empty";
            EXPECT_EQ(clone->mCapacity, 0);
        } else {
            EXPECT_EQ(clone->mCapacity, bucket.mCapacity);
            EXPECT_EQ(Pairs(*clone), Pairs(bucket));
        }
        KelDelete(clone);
    });
}

// An asset that hands out a list of its own, without a heap block.
class AssetWithAList final : public norvane::platform::assets::IAssetInstance {
public:
    using UTF8String = norvane::platform::core::string::UTF8String;
    class List final : public norvane::platform::assets::IImplementationList {
    public:
        std::int32_t GetCount() const override { return 0; }
        void GetName(std::int64_t, UTF8String&) const override {}
        void GetValue(std::int64_t, UTF8String&) const override {}
        void Release() const override { ++releases; }
        mutable int releases = 0;
    };
    const norvane::platform::assets::IImplementationList* GetImplementationList() const override { return &list; }
    bool GetTypeInfo(UTF8String&, UTF8String&) const override { return false; }
    bool GetKeyword(std::int64_t, UTF8String&, UTF8String&) const override { return false; }
    List list;
};

// With the global heap run out, the material translation cannot make the text
// of the implementation name: it answers null, gives its list back and throws nothing.
TEST(OutOfMemoryTest, MaterialTranslationWithoutTheGlobalHeap)
{
    VirtualDevice device;
    SornAssetTranslator translator(device);
    AssetWithAList asset;
    const long refusals = SornTest::GlobalHeap::Refusals();
    bool threw = false;
    const Kel::Devices::EffectInstance* effect = nullptr;
    SornTest::GlobalHeap::Refuse(true);
    try {
        effect = translator.TranslateMaterial(asset);
    } catch (...) {
        threw = true;
    }
    SornTest::GlobalHeap::Refuse(false);
    if (SornTest::GlobalHeap::Refusals() == refusals)
        GTEST_SKIP() << "the platform's strings do not allocate through this program's operator new";
    EXPECT_FALSE(threw);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(asset.list.releases, 1);
}

// libxml2 may run out of memory anywhere in the parse; the lookup then answers
// false, never a text cut short, and says nothing.
TEST(OutOfMemoryTest, GetImplementationWhileLibxml2RunsOut)
{
    ASSERT_TRUE(kXmlCounted);
    using norvane::platform::core::string::UTF8String;
    SornTest::TempFolder folder;
    norvane::platform::assets::Library::SetRoot(folder.Path());
    // A DTD, entities, text and nested elements make libxml2 allocate along many paths.
    folder.Write("b.xml", R"(<!DOCTYPE m [<!ENTITY e "entity text"><!ATTLIST desc x CDATA "d">]>)"
                          R"(<m><a>text</a><bindings><x y="1"/><desc val="value &e; end" tag="a&e;b&amp;"/>)"
                          R"(</bindings></m>)");
    auto lookup = [](UTF8String& description, UTF8String& tag) {
        Asset asset;
        asset.SetImplementations({{"ImplementationKel", "b.xml"}});
        const bool found = Kel::Sorn::GetImplementation(asset, UTF8String("ImplementationKel"), description, tag);
        EXPECT_EQ(asset.ListReleases(), 1);
        return found;
    };
    {
        // libxml2 sets up its process-wide state at its first use, once.
        UTF8String description, tag;
        ASSERT_TRUE(lookup(description, tag));
    }
    // The thread keeps a parser context between reads. Each run starts without
    // one, or with one made before Arm(), and gives it back at its end, so that
    // every block of the run, the context's too, must be back.
    DropKeptParserContext();

    SornTest::StderrCapture stderrCapture(folder.Path("stderr.txt"));
    for (const bool keptBefore : {false, true}) {
        SweepAllocations<SornTest::XmlAllocator>(
            keptBefore ? "GetImplementation with a kept parser context, libxml2's blocks"
                       : "GetImplementation making the kept parser context, libxml2's blocks",
            [&](auto& point) {
                UTF8String description("unset");
                UTF8String tag("unset");
                if (keptBefore) {
                    UTF8String first, second;
                    ASSERT_TRUE(lookup(first, second));
                    ASSERT_EQ(KeptParserContextUses(), 1);
                }
                point.Arm();
                const bool found = lookup(description, tag);
                point.Disarm();
                EXPECT_TRUE(found || point.Failed());
                EXPECT_EQ(description.string(), found ? "value entity text end" : "unset");
                EXPECT_EQ(tag.string(), found ? "aentity textb&" : "unset");
                // A refusal libxml2 absorbs (the document still complete) may
                // leave the context kept; one that failed the read never does.
                if (!point.Failed()) {
                    EXPECT_EQ(KeptParserContextUses(), keptBefore ? 2 : 1);
                } else if (!found) {
                    EXPECT_EQ(KeptParserContextUses(), 0) << "a context whose parse failed is not kept";
                }
                DropKeptParserContext();
            });
    }
    EXPECT_EQ(stderrCapture.Text(), "");
}

// What a thread's kept parser context holds stays bounded: it serves a number of
// parses, is dropped when its dictionary grows past a size, and is freed when
// its thread ends.
TEST(OutOfMemoryTest, KeptParserContextIsBoundedAndFreedWithItsThread)
{
    ASSERT_TRUE(kXmlCounted);
    using norvane::platform::core::string::UTF8String;
    SornTest::TempFolder folder;
    norvane::platform::assets::Library::SetRoot(folder.Path());
    folder.Write("small.xml", R"(<m><bindings><desc val="v" tag="t"/></bindings></m>)");
    // Documents short enough for the kept context, whose names, all distinct,
    // come to twice its dictionary's bound together.
    const std::size_t documents = 2 * sornsdk_cm_infra::kKeptDictionaryBytes / (sornsdk_cm_infra::kKeptDocumentBytes / 2);
    for (std::size_t document = 0; document < documents; ++document) {
        std::string names = "<m><bindings><desc val=\"v\" tag=\"t\"/>";
        for (int i = 0; names.size() < sornsdk_cm_infra::kKeptDocumentBytes - 64; ++i)
            names += "<name-" + std::to_string(document) + "-" + std::to_string(i) + "/>";
        folder.Write("names" + std::to_string(document) + ".xml", names + "</bindings></m>");
    }
    // Attributes enough on one element to grow the context's table past its bound.
    std::string attributes = "<m><bindings><desc val=\"v\" tag=\"t\"";
    for (int i = 0; i <= sornsdk_cm_infra::kKeptTableEntries; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    folder.Write("attributes.xml", attributes + "/></bindings></m>");
    const auto lookup = [](const char* file) {
        Asset asset;
        asset.SetImplementations({{"ImplementationKel", file}});
        UTF8String description, tag;
        return Kel::Sorn::GetImplementation(asset, UTF8String("ImplementationKel"), description, tag);
    };
    DropKeptParserContext();

    for (int parse = 1; parse < sornsdk_cm_infra::kKeptContextParses; ++parse) {
        ASSERT_TRUE(lookup("small.xml"));
        ASSERT_EQ(KeptParserContextUses(), parse);
    }
    ASSERT_TRUE(lookup("small.xml"));
    EXPECT_EQ(KeptParserContextUses(), 0) << "dropped after its last parse";

    int served = 0;
    bool dropped = false;
    for (std::size_t document = 0; document < documents && !dropped; ++document) {
        ASSERT_TRUE(lookup(("names" + std::to_string(document) + ".xml").c_str()));
        dropped = KeptParserContextUses() == 0;
        if (!dropped) {
            ASSERT_EQ(KeptParserContextUses(), ++served);
        }
    }
    EXPECT_TRUE(dropped) << "dropped once its dictionary grew past the bound";
    EXPECT_GT(served, 0) << "after serving the first documents";
    ASSERT_TRUE(lookup("small.xml"));
    ASSERT_TRUE(lookup("attributes.xml"));
    EXPECT_EQ(KeptParserContextUses(), 0) << "its attribute table grew past the bound";
    // A long document parses on a context of its own; the kept one stays as it was.
    std::string padded = "<m><bindings><desc val=\"v\" tag=\"t\"/>";
    while (padded.size() <= sornsdk_cm_infra::kKeptDocumentBytes)
        padded += "<param value=\"0.25 0.5 0.75\"/>";
    folder.Write("long.xml", padded + "</bindings></m>");
    ASSERT_TRUE(lookup("small.xml"));
    ASSERT_TRUE(lookup("long.xml"));
    EXPECT_EQ(KeptParserContextUses(), 1) << "the long document did not use it";
    ASSERT_TRUE(lookup("small.xml"));
    EXPECT_EQ(KeptParserContextUses(), 2);
    ASSERT_TRUE(lookup("nowhere.xml") == false);
    EXPECT_EQ(KeptParserContextUses(), 2) << "no parse, no change";
    folder.Write("broken.xml", "<m><bindings><desc val=\"v\" tag=\"t\"/></m>");
    ASSERT_FALSE(lookup("broken.xml"));
    EXPECT_EQ(KeptParserContextUses(), 0) << "a failed parse leaves nothing kept";
    DropKeptParserContext();

    const SornTest::XmlAllocator allocator;
    std::thread([&] {
        EXPECT_TRUE(lookup("small.xml"));
        EXPECT_EQ(KeptParserContextUses(), 1);
        EXPECT_GT(allocator.Live(), 0) << "the thread keeps its context";
    }).join();
    EXPECT_EQ(allocator.Live(), 0) << "freed when its thread ended";
    EXPECT_EQ(allocator.ForeignFrees(), 0);
}

} // namespace
