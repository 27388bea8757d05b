#include "KelSorn/translator/Version.h"

namespace Kel {
namespace Sorn {

Version LibraryVersion()
{
    return {KELSORN_VERSION_MAJOR, KELSORN_VERSION_MINOR, KELSORN_VERSION_PATCH, KELSORN_VERSION_STRING};
}

} // namespace Sorn
} // namespace Kel
