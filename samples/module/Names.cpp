/*
 * Interns the sample module's names once and hands out the same set on each call.
 */
#include "samples/module/Names.h"

#include "KelSorn/platform/objects/UString.h"

namespace Kel {
namespace Mirel {

const Names& InternedNames()
{
    using Objects::Intern;
    // The values fill Names by position, so their order must match the member order in Names.h.
    static const Names names{
        Intern(L"Stock_BasicMaterial"), Intern(L"Mirel_Metal"),       Intern(L"Mirel_Glass"),
        Intern(L"Mirel_SkyScene"),      Intern(L"Mirel_ImageScene"),  Intern(L"Mirel_SkyReflection"),
        Intern(L"Mirel_ImageReflection"), Intern(L"Spot"),            Intern(L"Area"),
        Intern(L"Point"),               Intern(L"Mirel_Fog"),         Intern(L"Mirel_Bloom"),
    };
    return names;
}

} // namespace Mirel
} // namespace Kel
