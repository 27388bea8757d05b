// Forward declarations of the platform types that headers pass by pointer or
// reference, so those headers need not include the platform's own.
#pragma once

namespace norvane {
namespace platform {
namespace assets {
class IAssetInstance;
}
namespace core {
namespace string {
class UTF8String;
}
} // namespace core
} // namespace platform
} // namespace norvane

namespace Kel {
namespace Objects {
class UString;
template <class K>
struct _Hasher;
template <class V, class K, class H>
class _HashMap;
} // namespace Objects

namespace Devices {
class AVirtualDevice;
class EffectInstance;
class AFragment;
class AFragmentInstance;
class LightInstance;
class TextureInstance;
} // namespace Devices
} // namespace Kel
