// What the sample module reads from assets and options: keywords, type texts,
// lengths in the scene's unit, and labels for the device.
#pragma once
#include <string>

#include "KelSorn/platform/assets/AssetInstance.h"
#include "KelSorn/platform/core/Units.h"

namespace Kel {
namespace Mirel {

using norvane::platform::assets::IAssetInstance;
using Unit = qor::IDesignPropertyUnits::teType;

/// The value of the asset's first keyword named name; fallback when it has none.
std::string KeywordValue(const IAssetInstance& asset, const char* name, const std::string& fallback = std::string());
/// The keyword's value as a number; fallback when it is missing or not a number.
double KeywordNumber(const IAssetInstance& asset, const char* name, double fallback);
/// The first text of the asset's type query (environment kind, light shape).
std::string TypeOf(const IAssetInstance& asset);
/// The second text of the asset's type query (environment variant).
std::string SubtypeOf(const IAssetInstance& asset);

/// A length in metres, in unit (unitless counts as metres).
double InUnit(double metres, Unit unit);
/// The unit's symbol, as labels show it.
const char* UnitSymbol(Unit unit);

/// printf-style formatting for labels.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace Mirel
} // namespace Kel
