// Where a call hands bytes it does not keep, so that the caller chooses what
// holds them (and which heap, if any).
#pragma once
#include <cstddef>

namespace Kel {
namespace Native {

/// Takes bytes in order, one piece at a time.
class ByteSink {
public:
    /// false stops the call that hands them, which then fails.
    virtual bool Take(const char* bytes, std::size_t count) noexcept = 0;

protected:
    ~ByteSink() = default;
};

} // namespace Native
} // namespace Kel
