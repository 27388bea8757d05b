/*
 * Reads values out of an asset's keyword and type texts and prepares them for labels.
 * KeywordNumber parses what KeywordValue finds; a length read this way in metres goes through
 * InUnit, and UnitSymbol names the result, so both must be given the same unit. Nothing is cached:
 * each call queries the asset again.
 */
#include "samples/module/AssetReading.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "KelSorn/platform/core/UTF8String.h"

namespace Kel {
namespace Mirel {

using norvane::platform::core::string::UTF8String;

std::string KeywordValue(const IAssetInstance& asset, const char* name, const std::string& fallback)
{
    UTF8String keyword;
    UTF8String value;
    // GetKeyword answering false ends the scan. A keyword present with an empty value returns that
    // empty text, not fallback.
    for (std::int64_t index = 0; asset.GetKeyword(index, keyword, value); ++index)
        if (keyword.string() == name)
            return value.string();
    return fallback;
}

double KeywordNumber(const IAssetInstance& asset, const char* name, double fallback)
{
    const std::string text = KeywordValue(asset, name);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // end stays at the start when strtod finds no number. Trailing text is ignored, so "45 deg"
    // gives 45.
    return text.empty() || end == text.c_str() ? fallback : number;
}

std::string TypeOf(const IAssetInstance& asset)
{
    UTF8String type;
    UTF8String subtype;
    asset.GetTypeInfo(type, subtype);
    return type.string();
}

std::string SubtypeOf(const IAssetInstance& asset)
{
    UTF8String type;
    UTF8String subtype;
    asset.GetTypeInfo(type, subtype);
    return subtype.string();
}

double InUnit(double metres, Unit unit)
{
    switch (unit) {
    case qor::IDesignPropertyUnits::eInches:
        return metres / 0.0254;
    case qor::IDesignPropertyUnits::eFeet:
        return metres / 0.3048;
    case qor::IDesignPropertyUnits::eMillimeters:
        return metres * 1000.0;
    case qor::IDesignPropertyUnits::eCentimeters:
        return metres * 100.0;
    default:
        // Metres have no case of their own and come through here unchanged.
        return metres;
    }
}

const char* UnitSymbol(Unit unit)
{
    switch (unit) {
    case qor::IDesignPropertyUnits::eInches:
        return "in";
    case qor::IDesignPropertyUnits::eFeet:
        return "ft";
    case qor::IDesignPropertyUnits::eMillimeters:
        return "mm";
    case qor::IDesignPropertyUnits::eCentimeters:
        return "cm";
    case qor::IDesignPropertyUnits::eMeters:
        return "m";
    default:
        return "units";
    }
}

std::string Format(const char* format, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    // Text beyond 255 characters is cut off, with the terminating null kept.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

} // namespace Mirel
} // namespace Kel
