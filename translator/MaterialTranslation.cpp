// The material translation.
#include "modules/Module.h"
#include "translator/SornAssetTranslator.h"

namespace Kel {
namespace Sorn {

Devices::EffectInstance* SornAssetTranslator::TranslateMaterial(IAssetInstance&) { return nullptr; }

} // namespace Sorn
} // namespace Kel
