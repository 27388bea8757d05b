// The contract between the translator and a translation module: the types of
// its translation functions, the table of the five kinds of translation and the
// names of its entry points. A module declares its entry points by including
// ModuleEntryPoints.h, which builds on this header.
#pragma once
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "KelSorn/platform/Forward.h"
#include "KelSorn/platform/core/Units.h"
#include "KelSorn/platform/tarvo/Toolkit.h"

namespace Kel {
namespace Sorn {

class TranslationOptions;

/// The scene unit, as the reflection and light functions receive it.
using Unit = qor::IDesignPropertyUnits::teType;

// Translation functions: device, asset and further arguments of their kind.
using MaterialTranslationFunction = Devices::EffectInstance* (*)(Devices::AVirtualDevice&,
                                                                 norvane::platform::assets::IAssetInstance&,
                                                                 TranslationOptions&);
using EnvironmentSceneTranslationFunction = Devices::AFragment* (*)(Devices::AVirtualDevice&,
                                                                    norvane::platform::assets::IAssetInstance&, bool,
                                                                    TranslationOptions&);
using EnvironmentReflectionTranslationFunction =
    Devices::AFragmentInstance* (*)(Devices::AVirtualDevice&, norvane::platform::assets::IAssetInstance&, Unit);
using LightTranslationFunction = Devices::LightInstance* (*)(Devices::AVirtualDevice&,
                                                             norvane::platform::assets::IAssetInstance&, Unit, bool);
using SceneEffectTranslationFunction = Devices::AFragment* (*)(Devices::AVirtualDevice&,
                                                               norvane::platform::assets::IAssetInstance&,
                                                               TranslationOptions&);

/// The five kinds of translation, in the order the registry resolves their getters.
enum class Kind { Material, EnvironmentScene, EnvironmentReflection, Light, SceneEffect };
constexpr std::size_t kKindCount = static_cast<std::size_t>(Kind::SceneEffect) + 1;

/// What the contract fixes for one kind: the type of its translation functions
/// (Function), the entry point of the getter that answers them (kGetter), and
/// the kind's name as the translator's and the module's types spell it (kName).
/// Every getter is required: a module without one is not loaded.
template <Kind kind>
struct KindContract;

template <>
struct KindContract<Kind::Material> {
    using Function = MaterialTranslationFunction;
    static constexpr const char* kGetter = "GetMaterialTranslationFunction";
    static constexpr const char* kName = "Material";
};
template <>
struct KindContract<Kind::EnvironmentScene> {
    using Function = EnvironmentSceneTranslationFunction;
    static constexpr const char* kGetter = "GetEnvironmentSceneTranslationFunction";
    static constexpr const char* kName = "EnvironmentScene";
};
template <>
struct KindContract<Kind::EnvironmentReflection> {
    using Function = EnvironmentReflectionTranslationFunction;
    static constexpr const char* kGetter = "GetEnvironmentReflectionTranslationFunction";
    static constexpr const char* kName = "EnvironmentReflection";
};
template <>
struct KindContract<Kind::Light> {
    using Function = LightTranslationFunction;
    static constexpr const char* kGetter = "GetLightTranslationFunction";
    static constexpr const char* kName = "Light";
};
template <>
struct KindContract<Kind::SceneEffect> {
    using Function = SceneEffectTranslationFunction;
    static constexpr const char* kGetter = "GetSceneEffectTranslationFunction";
    static constexpr const char* kName = "SceneEffect";
};

/// The translation function type of kind.
template <Kind kind>
using TranslationFunctionOf = typename KindContract<kind>::Function;
/// The getter of kind: the function for a key (NUL-terminated text), or null.
template <Kind kind>
using GetterOf = TranslationFunctionOf<kind> (*)(const char* key);

using MaterialGetter = GetterOf<Kind::Material>;
using EnvironmentSceneGetter = GetterOf<Kind::EnvironmentScene>;
using EnvironmentReflectionGetter = GetterOf<Kind::EnvironmentReflection>;
using LightGetter = GetterOf<Kind::Light>;
using SceneEffectGetter = GetterOf<Kind::SceneEffect>;
/// Called once per load attempt, before the getters are resolved; false rejects the module.
using KelInitializeEntry = bool (*)();
/// Lends the module a map (or null) to record generated textures in; null takes it back.
using SetProceduralTextureMapEntry = void (*)(Tarvo::ProceduralTextureMap* map);

// The entry points besides the getters, whose names are in the kind table;
// the getters' names are here too, by kind, for code written against them.
namespace EntryPoint {
constexpr const char* kInitialize = "KelInitialize";                      // required
constexpr const char* kSetProceduralTextureMap = "SetProceduralTextureMap"; // optional
constexpr const char* kMaterialGetter = KindContract<Kind::Material>::kGetter;
constexpr const char* kEnvironmentSceneGetter = KindContract<Kind::EnvironmentScene>::kGetter;
constexpr const char* kEnvironmentReflectionGetter = KindContract<Kind::EnvironmentReflection>::kGetter;
constexpr const char* kLightGetter = KindContract<Kind::Light>::kGetter;
constexpr const char* kSceneEffectGetter = KindContract<Kind::SceneEffect>::kGetter;
} // namespace EntryPoint

/// The file name of the translation module.
constexpr const char* kMirelModuleName = "KelMirel-2_7.dll";
/// The key of the light translation function.
constexpr const char* kLightKey = "Light";

// Going over the kinds. A visitor is called with KindConstant<kind>(), which
// converts to the Kind and so names it in a template argument:
//     ForEachKind([&](auto kind) { use(KindContract<kind>::kGetter); });

/// A kind as a type.
template <Kind kind>
using KindConstant = std::integral_constant<Kind, kind>;

namespace KindTable {

template <class Visit, std::size_t... index>
constexpr bool Every(Visit& visit, std::index_sequence<index...>)
{
    return (visit(KindConstant<static_cast<Kind>(index)>()) && ...);
}

template <std::size_t... index>
constexpr std::array<Kind, kKindCount> Kinds(std::index_sequence<index...>)
{
    return {static_cast<Kind>(index)...};
}

template <template <Kind> class Of, Kind kind>
struct Slot {
    Of<kind> value{};
};

template <template <Kind> class Of, class Indexes>
struct Slots;
template <template <Kind> class Of, std::size_t... index>
struct Slots<Of, std::index_sequence<index...>> : Slot<Of, static_cast<Kind>(index)>... {
};

} // namespace KindTable

/// Every kind, in kind order.
constexpr std::array<Kind, kKindCount> kKinds = KindTable::Kinds(std::make_index_sequence<kKindCount>());

/// Calls visit for each kind in kind order as long as it answers true; whether
/// it did for every kind.
template <class Visit>
constexpr bool EveryKind(Visit&& visit)
{
    return KindTable::Every(visit, std::make_index_sequence<kKindCount>());
}

/// Calls visit for each kind, in kind order.
template <class Visit>
constexpr void ForEachKind(Visit&& visit)
{
    EveryKind([&](auto kind) {
        visit(kind);
        return true;
    });
}

/// visit's answer for a kind known at run time only; every kind's answer has one type.
template <class Visit>
constexpr auto VisitKind(Kind kind, Visit&& visit)
{
    using Result = decltype(visit(KindConstant<Kind::Material>()));
    Result result{};
    EveryKind([&](auto each) {
        if (each != kind)
            return true;
        result = visit(each);
        return false;
    });
    return result;
}

/// The name of kind, as KindContract spells it.
constexpr const char* KindName(Kind kind)
{
    return VisitKind(kind, [](auto each) { return KindContract<each>::kName; });
}

/// One Of<kind> for each kind, each value-initialised, laid out in kind order
/// (as members would be; a std::tuple may reverse them).
template <template <Kind> class Of>
struct PerKind : KindTable::Slots<Of, std::make_index_sequence<kKindCount>> {
    template <Kind kind>
    Of<kind>& At() noexcept
    {
        return static_cast<KindTable::Slot<Of, kind>&>(*this).value;
    }
    template <Kind kind>
    const Of<kind>& At() const noexcept
    {
        return static_cast<const KindTable::Slot<Of, kind>&>(*this).value;
    }
};

/// One T for each kind, indexed by kind.
template <class T>
struct KindArray {
    T& operator[](Kind kind) noexcept { return values[static_cast<std::size_t>(kind)]; }
    const T& operator[](Kind kind) const noexcept { return values[static_cast<std::size_t>(kind)]; }

    std::array<T, kKindCount> values{};
};

} // namespace Sorn
} // namespace Kel
