// What the stand-in object model counts of interning, for tests.
#pragma once
#include "KelSorn/platform/objects/Export.h"

namespace Kel {
namespace Objects {

/// How many times Intern has been asked for text in this process, by any library.
KELOBJECTS_API long InternCalls(const wchar_t* text);

} // namespace Objects
} // namespace Kel
