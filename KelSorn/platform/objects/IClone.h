#pragma once

namespace Kel {
namespace Objects {

/// Objects that copy themselves. Clone answers a separately allocated copy, or
/// null.
class IClone {
public:
    virtual ~IClone() = default;
    virtual IClone* Clone() const = 0;
};

} // namespace Objects
} // namespace Kel
