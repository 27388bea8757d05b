// The core platform's unit enumeration.
#pragma once
#include <cstdint>

namespace qor {

struct IDesignPropertyUnits {
    /// Design units. The high byte groups the unit system.
    enum teType : std::int32_t {
        eUnitless = 0,
        eInches = 0x1001,
        eFeet = 0x1002,
        eMillimeters = 0x2001,
        eCentimeters = 0x2002,
        eMeters = 0x2003,
    };
};

static_assert(sizeof(IDesignPropertyUnits::teType) == 4, "teType is 32 bits wide");

} // namespace qor
