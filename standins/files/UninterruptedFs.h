// std::filesystem calls made again when a signal interrupted them, and what
// their failures say, for the stand-ins and the sample host; the OS parts'
// own calls go through Kel::Native::Uninterrupted (KelSorn/os/Interrupted.h),
// which says why.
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

/// Whether failure says that the call itself failed (an I/O error, no memory,
/// no access), not that nothing is at the path or a step of it is no folder.
inline bool CallFailed(const std::error_code& failure) noexcept
{
    return failure && failure != std::errc::no_such_file_or_directory && failure != std::errc::not_a_directory;
}

} // namespace Native
} // namespace Kel
