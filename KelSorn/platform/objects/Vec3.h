#pragma once
#include "KelSorn/platform/ApiMacros.h"

KEL_BEGIN_PACKING

namespace Kel {

/// Three components, stored in x, y, z order.
template <class T>
struct vec3 {
    T x, y, z;
};

static_assert(sizeof(vec3<float>) == 3 * sizeof(float), "vec3<float> is three packed floats");

} // namespace Kel

KEL_END_PACKING
