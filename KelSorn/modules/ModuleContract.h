// The contract between the translator and a translation module: the types of
// its translation functions, the table of the five kinds of translation and the
// names of its entry points. A module declares its entry points by including
// ModuleEntryPoints.h, which builds on this header.
#pragma once
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "KelSorn/platform/ApiMacros.h"
#include "KelSorn/platform/Forward.h"
#include "KelSorn/platform/core/Units.h"
#include "KelSorn/platform/tarvo/Toolkit.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Sorn {

class TranslationOptions;

/// The scene unit, as the reflection and light functions receive it.
using Unit = qor::IDesignPropertyUnits::teType;

// Translation functions: device, asset and further arguments of their kind.
using MaterialTranslationFunction = Devices::EffectInstance*(KEL_CDECL*)(Devices::AVirtualDevice&,
                                                                         norvane::platform::assets::IAssetInstance&,
                                                                         TranslationOptions&);
using EnvironmentSceneTranslationFunction = Devices::AFragment*(KEL_CDECL*)(Devices::AVirtualDevice&,
                                                                            norvane::platform::assets::IAssetInstance&,
                                                                            bool, TranslationOptions&);
using EnvironmentReflectionTranslationFunction = Devices::AFragmentInstance*(KEL_CDECL*)(
    Devices::AVirtualDevice&, norvane::platform::assets::IAssetInstance&, Unit);
using LightTranslationFunction = Devices::LightInstance*(KEL_CDECL*)(Devices::AVirtualDevice&,
                                                                     norvane::platform::assets::IAssetInstance&, Unit,
                                                                     bool);
using SceneEffectTranslationFunction = Devices::AFragment*(KEL_CDECL*)(Devices::AVirtualDevice&,
                                                                       norvane::platform::assets::IAssetInstance&,
                                                                       TranslationOptions&);

/// The five kinds of translation, in the order the registry resolves their getters.
enum class Kind { Material, EnvironmentScene, EnvironmentReflection, Light, SceneEffect };
/// How many kinds there are.
constexpr std::size_t kKindCount = 5;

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
using GetterOf = TranslationFunctionOf<kind>(KEL_CDECL*)(const char* key);

using MaterialGetter = GetterOf<Kind::Material>;
using EnvironmentSceneGetter = GetterOf<Kind::EnvironmentScene>;
using EnvironmentReflectionGetter = GetterOf<Kind::EnvironmentReflection>;
using LightGetter = GetterOf<Kind::Light>;
using SceneEffectGetter = GetterOf<Kind::SceneEffect>;
/// Called once per load attempt, before the getters are resolved; false rejects the module.
using KelInitializeEntry = bool(KEL_CDECL*)();
/// Lends the module a map (or null) to record generated textures in; null takes it back.
using SetProceduralTextureMapEntry = void(KEL_CDECL*)(Tarvo::ProceduralTextureMap* map);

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

/// Every kind, in kind order.
constexpr std::array<Kind, kKindCount> kKinds = {Kind::Material, Kind::EnvironmentScene, Kind::EnvironmentReflection,
                                                 Kind::Light, Kind::SceneEffect};

/// Calls visit for each kind in kind order as long as it answers true; whether
/// it did for every kind.
template <class Visit>
constexpr bool EveryKind(Visit&& visit)
{
    return visit(KindConstant<Kind::Material>()) && visit(KindConstant<Kind::EnvironmentScene>()) &&
           visit(KindConstant<Kind::EnvironmentReflection>()) && visit(KindConstant<Kind::Light>()) &&
           visit(KindConstant<Kind::SceneEffect>());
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

/// One Of<kind> for each kind, each value-initialised, as members in kind order.
template <template <Kind> class Of>
struct PerKind {
    Of<Kind::Material> material{};
    Of<Kind::EnvironmentScene> environmentScene{};
    Of<Kind::EnvironmentReflection> environmentReflection{};
    Of<Kind::Light> light{};
    Of<Kind::SceneEffect> sceneEffect{};

    /// The member of kind, for code written over every kind.
    template <Kind kind>
    Of<kind>& At() noexcept
    {
        if constexpr (kind == Kind::Material)
            return material;
        else if constexpr (kind == Kind::EnvironmentScene)
            return environmentScene;
        else if constexpr (kind == Kind::EnvironmentReflection)
            return environmentReflection;
        else if constexpr (kind == Kind::Light)
            return light;
        else
            return sceneEffect;
    }
    template <Kind kind>
    const Of<kind>& At() const noexcept
    {
        return const_cast<PerKind&>(*this).At<kind>();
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

KEL_END_PACKING
