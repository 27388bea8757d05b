// System calls made again when a signal interrupted them (EINTR). A local disk
// never interrupts a call that looks at or reads a file, but NFS, CIFS and
// FUSE may interrupt any of them, and a FUSE server may answer EINTR to any
// request: every such call of the OS parts goes through Uninterrupted. Never
// close: Linux frees the descriptor whatever close answers, and closing it
// again could close one that another thread was just given. Never dlopen
// either: the loader answers null and a message, with no error number to tell
// an interruption by. Includes nothing from the OS.
#pragma once
#include <cerrno>
#include <type_traits>

namespace Kel {
namespace Native {

/// Makes call() again for as long as it fails with EINTR and answers its last
/// answer. A failure is a negative number from a call that answers one, null
/// from one that answers a pointer. errno is cleared before each attempt, so
/// a null that is no failure (readdir at the end of a listing) ends the loop.
template <class Call>
auto Uninterrupted(Call call) noexcept(noexcept(call())) -> decltype(call())
{
    for (;;) {
        errno = 0;
        const auto answer = call();
        bool failed;
        if constexpr (std::is_pointer_v<decltype(answer)>)
            failed = answer == nullptr;
        else
            failed = answer < 0;
        if (!failed || errno != EINTR)
            return answer;
    }
}

} // namespace Native
} // namespace Kel
