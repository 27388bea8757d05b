// The one way the library calls into a peer library: the translation module
// (its entry points, getters, translation functions and map hook) and the
// ray-tracing toolkit. Peers are written by somebody else and may throw; the
// library throws nothing across its boundary, so every call into a peer goes
// through a PeerCalls of the step that makes it.
#pragma once
#include <utility>

namespace Kel {
namespace Sorn {

/// Calls into peers for one step of the library (one translation, one load).
/// A call that throws answers its type's empty value (null, false, nothing)
/// and marks the step; the step finishes its own clean-up and answers null.
class PeerCalls {
public:
    /// peer(args...), or the result type's empty value when it throws.
    template <class Peer, class... Args>
    auto operator()(Peer peer, Args&&... args) noexcept -> decltype(peer(std::forward<Args>(args)...))
    {
        using Result = decltype(peer(std::forward<Args>(args)...));
        try {
            return peer(std::forward<Args>(args)...);
        } catch (...) {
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
