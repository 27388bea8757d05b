// std::filesystem calls made again when a signal interrupted them, for the
// stand-ins and the sample host; the OS parts' own calls go through
// Kel::Native::Uninterrupted (KelSorn/os/Interrupted.h), which says why.
#pragma once
#include <system_error>

namespace Kel {
namespace Native {

/// Makes call(failure), a std::filesystem call that reports through an error
/// code, again for as long as failure says EINTR, and answers its last answer.
template <class Call>
auto UninterruptedFs(std::error_code& failure, Call call) -> decltype(call(failure))
{
    for (;;) {
        failure.clear();
        auto answer = call(failure);
        if (failure != std::errc::interrupted)
            return answer;
    }
}

} // namespace Native
} // namespace Kel
