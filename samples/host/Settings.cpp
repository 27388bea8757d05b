/*
 * Ties each command-line flag to a getter and setter pair of TranslationOptions, so that parsing,
 * display and help text come from one list. Setting a value runs the text through the Parse
 * overload for its type, calls the setter, then reads the value back to learn whether it was kept.
 * Showing goes the other way, through the getter and a Text overload. The list is built once and
 * shared by FindSetting and DescribeChanges, which work only through the Setting interface.
 */
#include "samples/host/Settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "KelSorn/platform/objects/OS.h"

namespace SornHost {

namespace {

using Kel::Sorn::TranslationOptions;
using Resolution = Kel::Sorn::_ETextureResolution;
using Unit = qor::IDesignPropertyUnits::teType;

// Read in both directions: Parse finds a unit by its name and UnitName finds the name by its unit,
// so a unit added here is both accepted and shown. The help text in ValuesOf lists the names
// separately and has to be kept in step.
const struct {
    const char* name;
    Unit unit;
} kUnits[] = {
    {"unitless", qor::IDesignPropertyUnits::eUnitless}, {"in", qor::IDesignPropertyUnits::eInches},
    {"ft", qor::IDesignPropertyUnits::eFeet},           {"mm", qor::IDesignPropertyUnits::eMillimeters},
    {"cm", qor::IDesignPropertyUnits::eCentimeters},    {"m", qor::IDesignPropertyUnits::eMeters},
};

// The position is the enumerator's value: Parse casts the index and Text indexes with the value,
// so "medium" stands for 2. Reordering the names would change what a flag stores, and the count of
// 4 is repeated in both functions.
const char* const kResolutions[] = {"default", "low", "medium", "high"};

// Text to value, per setting type; false when the text is not such a value.
bool Parse(const std::string& text, bool& value)
{
    if (text == "on" || text == "true" || text == "1")
        return value = true, true;
    // The comma expression stores first and then returns true for success, so "off" stores false
    // and still reports a good parse.
    if (text == "off" || text == "false" || text == "0")
        return value = false, true;
    return false;
}

// Parses in 64 bits so that the range test works even where long has 32: "2147483648" converts
// cleanly and is then refused. errno is cleared first because strtoll sets it on overflow but
// never resets it. "12x" fails because end stops at the x; empty text needs its own test, since
// end then already points at the terminator.
bool Parse(const std::string& text, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

// Overflow and "nan" pass here: "1e99" becomes infinity. Whether such a value stays is decided by
// the setter and by the read-back in TypedSetting::Set.
bool Parse(const std::string& text, float& value)
{
    char* end = nullptr;
    const float number = std::strtof(text.c_str(), &end);
    if (text.empty() || *end)
        return false;
    value = number;
    return true;
}

bool Parse(const std::string& text, Unit& value)
{
    for (const auto& entry : kUnits)
        if (text == entry.name)
            return value = entry.unit, true;
    return false;
}

bool Parse(const std::string& text, Resolution& value)
{
    for (int index = 0; index < 4; ++index)
        if (text == kResolutions[index])
            return value = static_cast<Resolution>(index), true;
    return false;
}

std::string Text(bool value) { return value ? "on" : "off"; }
std::string Text(int value) { return std::to_string(value); }
std::string Text(float value) { return NumberText(value); }
std::string Text(Unit value) { return UnitName(value); }
std::string Text(Resolution value)
{
    return value >= 0 && value < 4 ? kResolutions[value] : std::to_string(static_cast<int>(value));
}

// The values a setter keeps, as the setter's own rule says: an integer
// setting that drops low values is probed for the least value it keeps.
template <class Getter, class Setter>
std::string ValuesOf(int, Getter get, Setter set)
{
    // Each probe starts from fresh options, so a dropped value reads back as the default and not
    // as the value of an earlier probe.
    const auto keeps = [&](int value) {
        TranslationOptions options;
        (options.*set)(value);
        return (options.*get)() == value;
    };
    if (keeps(INT32_MIN))
        return "<integer>";
    long long dropped = INT32_MIN; // the least kept value lies in (dropped, kept]
    long long kept = INT32_MAX;
    if (!keeps(INT32_MAX))
        return "<integer>";
    // Bisects on the assumption that the setter has a single threshold, dropping everything below
    // it and keeping everything from it up. If the least kept value is 1, the first middle is -1,
    // which is dropped, the next is 1073741823, which is kept, and the loop ends with dropped at 0
    // and kept at 1. The bounds are long long because their first distance, 4294967295, does not
    // fit an int.
    while (kept - dropped > 1) {
        const long long middle = dropped + (kept - dropped) / 2;
        (keeps(static_cast<int>(middle)) ? kept : dropped) = middle;
    }
    return "<integer, at least " + std::to_string(kept) + ">";
}
// The other types name their values whatever the setting.
template <class... Accessors>
std::string ValuesOf(bool, Accessors...) { return ""; }
template <class... Accessors>
std::string ValuesOf(float, Accessors...) { return "<number>"; }
template <class... Accessors>
std::string ValuesOf(Unit, Accessors...) { return "mm|cm|m|in|ft|unitless"; }
template <class... Accessors>
std::string ValuesOf(Resolution, Accessors...) { return "default|low|medium|high"; }

// T selects the Parse, Text and ValuesOf overloads, so a setting of a new type needs one of each.
// The accessors are held as member pointers, not bound to an object, which lets one instance serve
// any TranslationOptions.
template <class T>
class TypedSetting final : public Setting {
public:
    using Getter = T (TranslationOptions::*)() const;
    using Setter = void (TranslationOptions::*)(T);

    TypedSetting(const char* flag, const char* name, Getter get, Setter set) : Setting(flag, name), mGet(get), mSet(set)
    {
    }

    bool IsSwitch() const noexcept override { return std::is_same_v<T, bool>; }

    bool Set(TranslationOptions& options, const std::string& text, std::string& why) const override
    {
        T value{};
        if (!Parse(text, value)) {
            // Values() is empty for a switch, so the choices are spelled out here.
            why = "'" + text + "' is not one of " + (IsSwitch() ? std::string("on|off") : Values());
            return false;
        }
        // Read before the setter runs, so that the message can name the value that stays. Leaving
        // options unchanged on a refusal relies on the setter ignoring a value it does not take.
        const T before = (options.*mGet)();
        (options.*mSet)(value);
        // A dropped value leaves the old one (NaN compares unequal to it, too).
        if (!((options.*mGet)() == value)) {
            why = "the translator does not take " + text + " (it keeps " + Text(before) + ")";
            return false;
        }
        return true;
    }

    std::string Show(const TranslationOptions& options) const override { return Text((options.*mGet)()); }
    // T{} is only a tag that picks the overload; its value is not used. For int the accessors are
    // probed anew on each call.
    std::string Values() const override { return ValuesOf(T{}, mGet, mSet); }

private:
    Getter mGet;
    Setter mSet;
};

// FragmentLibraryPath: UTF-8 on the command line, wide text in the record.
class PathSetting final : public Setting {
public:
    PathSetting() : Setting("fragment-library-path", "FragmentLibraryPath") {}

    bool Set(TranslationOptions& options, const std::string& text, std::string&) const override
    {
        // UTF-8 never yields more wide characters than it has bytes, so one element per byte plus
        // one for a terminator is enough.
        std::wstring wide(text.size() + 1, L'\0');
        std::size_t converted = 0;
        Kel::OS::mbstowcs(&converted, &wide[0], wide.size(), text.c_str(), text.size());
        wide.resize(converted);
        options.FragmentLibraryPath(Kel::Objects::KString(wide.c_str()));
        return true;
    }

    std::string Show(const TranslationOptions& options) const override
    {
        // The getter answers a copy: keep it alive while its buffer is read.
        const Kel::Objects::KString path = options.FragmentLibraryPath();
        std::string text;
        // The display is lossy: each wide character outside ASCII becomes one '?', so the result
        // is for reading and cannot be passed back as the path.
        for (const wchar_t* c = path.Buffer(); *c; ++c)
            text += *c < 0x80 ? static_cast<char>(*c) : '?';
        return "\"" + text + "\"";
    }

    std::string Values() const override { return "<path>"; }
};

// Getter and setter share one name, so the same &O::Name is passed twice; the two parameter types
// pick the const getter and the one-argument setter, and both must agree on T.
template <class T>
std::unique_ptr<Setting> Make(const char* flag, const char* name, T (TranslationOptions::*get)() const,
                              void (TranslationOptions::*set)(T))
{
    return std::make_unique<TypedSetting<T>>(flag, name, get, set);
}

std::vector<std::unique_ptr<Setting>> MakeSettings()
{
    using O = TranslationOptions;
    std::vector<std::unique_ptr<Setting>> all;
    all.push_back(Make("use-fallback", "UseFallback", &O::UseFallback, &O::UseFallback));
    all.push_back(Make("use-extra-lights", "UseExtraLights", &O::UseExtraLights, &O::UseExtraLights));
    all.push_back(Make("use-two-sided-lighting", "UseTwoSidedLighting", &O::UseTwoSidedLighting,
                       &O::UseTwoSidedLighting));
    all.push_back(Make("scene-unit", "SceneUnit", &O::SceneUnit, &O::SceneUnit));
    all.push_back(Make("use-lod-texture", "UseLODTexture", &O::UseLODTexture, &O::UseLODTexture));
    all.push_back(Make("max-texture-dimension", "MaxTextureDimension", &O::MaxTextureDimension,
                       &O::MaxTextureDimension));
    all.push_back(Make("procedural-texture-size", "ProceduralTextureSize", &O::ProceduralTextureSize,
                       &O::ProceduralTextureSize));
    all.push_back(Make("use-vertex-colors", "UseVertexColors", &O::UseVertexColors, &O::UseVertexColors));
    // Added directly because Make would need Parse and Text overloads for the path's string type.
    all.push_back(std::make_unique<PathSetting>());
    all.push_back(Make("on-demand-textures", "OnDemandTextures", &O::OnDemandTextures, &O::OnDemandTextures));
    all.push_back(Make("min-procedural-texture-dpi", "MinProceduralTextureDPI", &O::MinProceduralTextureDPI,
                       &O::MinProceduralTextureDPI));
    all.push_back(Make("disable-transformations", "DisableTransformations", &O::DisableTransformations,
                       &O::DisableTransformations));
    all.push_back(Make("cutout-is-transparent", "CutoutIsTransparent", &O::CutoutIsTransparent,
                       &O::CutoutIsTransparent));
    all.push_back(Make("use-tarvo", "UseTarvo", &O::UseTarvo, &O::UseTarvo));
    all.push_back(Make("use-average-diffuse-color", "UseAverageDiffuseColor", &O::UseAverageDiffuseColor,
                       &O::UseAverageDiffuseColor));
    all.push_back(Make("reflection-enabled", "ReflectionEnabled", &O::ReflectionEnabled, &O::ReflectionEnabled));
    all.push_back(Make("highlight-enabled", "HighlightEnabled", &O::HighlightEnabled, &O::HighlightEnabled));
    all.push_back(Make("bump-enabled", "BumpEnabled", &O::BumpEnabled, &O::BumpEnabled));
    all.push_back(Make("texture-resolution", "TextureResolution", &O::TextureResolution, &O::TextureResolution));
    all.push_back(Make("photometric-scale", "PhotometricScale", &O::PhotometricScale, &O::PhotometricScale));
    return all;
}

} // namespace

const std::vector<std::unique_ptr<Setting>>& Settings()
{
    // Built on the first call and kept until the program ends, so the pointers FindSetting hands
    // out stay valid.
    static const std::vector<std::unique_ptr<Setting>> all = MakeSettings();
    return all;
}

const Setting* FindSetting(const std::string& flag)
{
    // The match is exact and case-sensitive: "--use-tarvo" and "no-use-tarvo" both give null, so
    // the caller strips such prefixes first.
    for (const auto& setting : Settings())
        if (flag == setting->Flag())
            return setting.get();
    return nullptr;
}

// Compares the shown text, not the values, which lets every setting type go through the same
// interface. Floats that print alike, such as 1 and 1.0000001, therefore count as equal. With two
// changes the result reads like "SceneUnit mm, UseTarvo on", in list order.
std::string DescribeChanges(const TranslationOptions& options)
{
    const TranslationOptions defaults;
    std::string text;
    for (const auto& setting : Settings()) {
        const std::string value = setting->Show(options);
        if (value == setting->Show(defaults))
            continue;
        text += (text.empty() ? "" : ", ") + std::string(setting->Name()) + " " + value;
    }
    return text.empty() ? "defaults" : text;
}

std::string NumberText(float value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 0.25 stays "0.25", while 1234567
    // becomes "1.23457e+06". Even with a sign and exponent this fits well within 32 characters.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string UnitName(Unit unit)
{
    for (const auto& entry : kUnits)
        if (entry.unit == unit)
            return entry.name;
    return std::to_string(static_cast<int>(unit));
}

} // namespace SornHost
