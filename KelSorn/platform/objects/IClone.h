#pragma once
#include "KelSorn/platform/ApiMacros.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Objects {

/// Objects that copy themselves. Clone answers a separately allocated copy, or
/// null.
class IClone {
public:
    virtual ~IClone() = default;
    virtual IClone* Clone() const = 0;
};

static_assert(sizeof(IClone) == 8, "an interface is its vtable pointer");

} // namespace Objects
} // namespace Kel

KEL_END_PACKING
