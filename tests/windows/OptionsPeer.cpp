#include "tests/windows/OptionsPeer.h"

namespace {

struct PeerVec3 {
    float x, y, z;
};

// The record as a module declares it: three virtual operations, in this order,
// then the settings; only the first one is needed here.
class PeerOptions {
public:
    virtual void GetTextureDomain(PeerVec3& first, PeerVec3& second) const = 0;
    virtual void SetTextureDomain(const PeerVec3& first, const PeerVec3& second) = 0;
    // One slot in the MSVC ABI, whereas the Itanium ABI gives a virtual destructor two.
    virtual ~PeerOptions() {}

    // Must stay the first data member, since its offset is what the direct read relies on.
    bool useFallback;
};

} // namespace

extern "C" {

void SornOptionsPeerGetDomain(const void* options, float* first, float* second)
{
    PeerVec3 a{}, b{};
    static_cast<const PeerOptions*>(options)->GetTextureDomain(a, b);
    // Both vectors in a row: second[1] comes from got[4], which is b.y.
    const float got[] = {a.x, a.y, a.z, b.x, b.y, b.z};
    for (int i = 0; i < 3; ++i) {
        first[i] = got[i];
        second[i] = got[3 + i];
    }
}

void SornOptionsPeerSetDomain(void* options, const float* first, const float* second)
{
    static_cast<PeerOptions*>(options)->SetTextureDomain(PeerVec3{first[0], first[1], first[2]},
                                                         PeerVec3{second[0], second[1], second[2]});
}

// Dispatches through the table, so the record's own destructor runs, not the empty one above.
void SornOptionsPeerDelete(void* options) { delete static_cast<PeerOptions*>(options); }

void* const* SornOptionsPeerTable(const void* options) { return *static_cast<void* const* const*>(options); }

bool SornOptionsPeerUseFallback(const void* options) { return static_cast<const PeerOptions*>(options)->useFallback; }
}
