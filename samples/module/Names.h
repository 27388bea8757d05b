// The interned names of the effects, fragments and lights the sample module makes.
#pragma once

namespace Kel {
namespace Objects {
class UString;
}

namespace Mirel {

struct Names {
    Objects::UString* basicMaterial; // the stock basic material, "Stock_BasicMaterial"
    Objects::UString* metal;
    Objects::UString* glass;
    Objects::UString* skyScene;
    Objects::UString* imageScene;
    Objects::UString* skyReflection;
    Objects::UString* imageReflection;
    Objects::UString* spot;
    Objects::UString* area;
    Objects::UString* point;
    Objects::UString* fog;
    Objects::UString* bloom;
};

/// The names, interned on the first call in the process and kept.
const Names& InternedNames();

} // namespace Mirel
} // namespace Kel
