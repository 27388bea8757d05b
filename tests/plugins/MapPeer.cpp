#include "tests/plugins/MapPeer.h"

#include <cstdint>

#include "KelSorn/platform/objects/Allocator.h"

// The peer reaches the library's objects through declarations of its own, as a
// library built elsewhere does: the sanitizer's check of an object's dynamic
// type against the class the call names does not hold across that boundary.
#if defined(__GNUC__)
#define PEER_SLOT_CALL __attribute__((no_sanitize("vptr")))
#else
#define PEER_SLOT_CALL
#endif

// Not in an anonymous namespace: a class only this file could derive from lets
// the compiler resolve a call to its pure slots here instead of through the object.
namespace SornMapPeer {

// The map as the peer declares it: the object model's clonable interface
// (destructor, Clone), then the table's third operation, then the table fields.
class PeerMap {
public:
    virtual ~PeerMap() {}
    virtual PeerMap* Clone() const = 0;
    virtual void* Third() const = 0;

    void* buckets;
    struct {
    } hasher;
    std::int32_t bucketCount;
    std::int32_t entryCount;
};

// A bucket list as the peer declares it: destructor, Clone, then the list fields.
class PeerList {
public:
    virtual ~PeerList() {}
    virtual PeerList* Clone() const = 0;

    void* data;
    std::int32_t count;
    std::int32_t capacity;
};

// Destroyed the way the object model deletes: the complete object's destructor
// through its first slot, then the block, which starts at the object.
template <class Peer>
PEER_SLOT_CALL void Destroy(void* object)
{
    static_cast<Peer*>(object)->~Peer();
    Kel::Objects::KelFree(object);
}

} // namespace SornMapPeer

using SornMapPeer::Destroy;
using SornMapPeer::PeerList;
using SornMapPeer::PeerMap;

extern "C" {

PEER_SLOT_CALL void* SornMapPeerClone(const void* map) { return static_cast<const PeerMap*>(map)->Clone(); }

PEER_SLOT_CALL void* SornMapPeerThird(const void* map) { return static_cast<const PeerMap*>(map)->Third(); }

void SornMapPeerDestroy(void* map) { Destroy<PeerMap>(map); }

PEER_SLOT_CALL void* SornMapPeerCloneList(const void* list) { return static_cast<const PeerList*>(list)->Clone(); }

void SornMapPeerDestroyList(void* list) { Destroy<PeerList>(list); }
}
