// The one way the library calls into a peer library: the translation module
// (its entry points, getters, translation functions and map hook), the
// ray-tracing toolkit, and the asset library and the SDK around the
// implementation lookup. Peers are written by somebody else and may throw; the
// library throws nothing across its boundary, so every call into a peer goes
// through a PeerCalls of the step that makes it.
#pragma once
#include <utility>

// glibc ends a thread (pthread_exit, or cancellation acted on) by unwinding its
// stack with an exception of this type, which a catch-all sees and must
// rethrow: swallowing it aborts the process. Only GNU's C++ runtime knows it.
#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace Kel {
namespace Sorn {

/// Calls into peers for one step of the library (one translation, one load).
/// A call that throws answers its type's empty value (null, false, nothing)
/// and marks the step; the step finishes its own clean-up and answers null.
/// A peer that ends the thread is let through: the step's guards clean up as
/// the stack unwinds, and the thread ends. Not noexcept, for that unwinding.
class PeerCalls {
public:
    /// peer(args...), or the result type's empty value when it throws.
    template <class Peer, class... Args>
    auto operator()(Peer peer, Args&&... args) -> decltype(peer(std::forward<Args>(args)...))
    {
        using Result = decltype(peer(std::forward<Args>(args)...));
        try {
            return peer(std::forward<Args>(args)...);
        }
#if defined(__GLIBCXX__)
        catch (const abi::__forced_unwind&) {
            throw; // not the peer's fault to answer: the thread is ending
        }
#endif
        // Windows has no such exception: ExitThread and TerminateThread end a
        // thread without unwinding it, and a structured exception (an access
        // violation) is no C++ exception under /EHsc; neither reaches here.
        catch (...) {
            mThrew = true;
            return Result();
        }
    }

    /// Whether any call of this step threw.
    bool Threw() const noexcept { return mThrew; }

private:
    bool mThrew = false;
};

} // namespace Sorn
} // namespace Kel
