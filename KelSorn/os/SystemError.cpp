#include "KelSorn/os/SystemError.h"

#include <system_error>

namespace Kel {
namespace Native {

std::string Describe(const SystemError& error)
{
    if (!error.call)
        return std::string();
#if defined(_WIN32)
    // GetLastError's numbers, in the system's words.
    const std::error_category& category = std::system_category();
#else
    const std::error_category& category = std::generic_category();
#endif
    return std::string(error.call) + ": " + category.message(error.number);
}

} // namespace Native
} // namespace Kel
