// Environment functions, keyed by the environment's kind: a scene fragment and
// a reflection fragment instance each.
#include "KelSorn/options/TranslationOptions.h"
#include "KelSorn/platform/devices/Device.h"
#include "KelSorn/platform/objects/KString.h"
#include "samples/module/AssetReading.h"
#include "samples/module/Names.h"
#include "samples/module/Translations.h"

namespace Kel {
namespace Mirel {

namespace {

// Where the environment's fragment comes from: the host's fragment library, or
// the module's built-in fragments. Non-ASCII characters show as '?'.
std::string Source(const TranslationOptions& options)
{
    const Objects::KString path = options.FragmentLibraryPath();
    if (path.IsEmpty())
        return "built-in fragment";
    std::string narrow = "fragment from ";
    for (const wchar_t* c = path.Buffer(); *c; ++c)
        narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    return narrow;
}

// Creates the fragment called name, then an instance of it, and labels the instance. Null from
// either step is passed back as null, and no label is set.
Devices::AFragmentInstance* Reflection(AVirtualDevice& device, Objects::UString* name, const std::string& label)
{
    Devices::AFragment* const fragment = device.CreateFragment(name);
    if (!fragment)
        return nullptr;
    Devices::AFragmentInstance* const instance = device.CreateFragmentInstance(*fragment);
    if (instance)
        device.SetDebugLabel(instance, label.c_str());
    return instance;
}

} // namespace

Devices::AFragment* TranslateSkyScene(AVirtualDevice& device, IAssetInstance& asset, bool backdrop,
                                      TranslationOptions& options)
{
    // The asset, backdrop and options shape only the label; the fragment itself is chosen by name
    // alone.
    Devices::AFragment* const fragment = device.CreateFragment(InternedNames().skyScene);
    if (!fragment)
        return nullptr;
    // The temporary strings behind the c_str() calls live until this whole statement ends, which
    // covers the SetDebugLabel call. Source comes last, so a long path that overruns Format's
    // buffer loses its own tail and not the sun or backdrop parts.
    device.SetDebugLabel(fragment, Format("%s sky, sun at %.0f deg, %s%s, %s", SubtypeOf(asset).c_str(),
                                          KeywordNumber(asset, "elevation", 45.0),
                                          backdrop ? "with backdrop" : "lighting only",
                                          options.UseExtraLights() ? ", sun light" : "", Source(options).c_str())
                                       .c_str());
    return fragment;
}

Devices::AFragment* TranslateImageScene(AVirtualDevice& device, IAssetInstance& asset, bool backdrop,
                                        TranslationOptions& options)
{
    Devices::AFragment* const fragment = device.CreateFragment(InternedNames().imageScene);
    if (!fragment)
        return nullptr;
    const Unit unit = options.SceneUnit();
    // radius is read in metres, 10 when missing, and converted with the same unit that supplies
    // the symbol: in feet, 10 / 0.3048 shows as 32.8084 ft.
    device.SetDebugLabel(fragment, Format("%s image, dome radius %g %s, %s, %s", SubtypeOf(asset).c_str(),
                                          InUnit(KeywordNumber(asset, "radius", 10.0), unit), UnitSymbol(unit),
                                          backdrop ? "with backdrop" : "lighting only", Source(options).c_str())
                                       .c_str());
    return fragment;
}

Devices::AFragmentInstance* TranslateSkyReflection(AVirtualDevice& device, IAssetInstance& asset, Unit)
{
    // This label shows no length, so the unit parameter goes unused.
    return Reflection(device, InternedNames().skyReflection,
                      Format("%s sky reflection", SubtypeOf(asset).c_str()));
}

Devices::AFragmentInstance* TranslateImageReflection(AVirtualDevice& device, IAssetInstance& asset, Unit unit)
{
    // The unit comes from the caller here, not from the options as in TranslateImageScene. Keep
    // the default radius equal in both, or the two labels for one asset would disagree.
    return Reflection(device, InternedNames().imageReflection,
                      Format("%s reflection, radius %g %s", SubtypeOf(asset).c_str(),
                             InUnit(KeywordNumber(asset, "radius", 10.0), unit), UnitSymbol(unit)));
}

} // namespace Mirel
} // namespace Kel
