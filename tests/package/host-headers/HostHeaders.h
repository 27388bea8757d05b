// Includes the host's own platform/, options/ and translator/ headers and
// tells whether each of them was the one included. Included after the
// library's headers, so one of those that reached a header of the host's
// stops the build.
#pragma once
#include <cstring>

#define HOST_OWN_HEADERS
#include "options/TranslationOptions.h"
#include "platform/Forward.h"
#include "translator/KelSorn.h"
#undef HOST_OWN_HEADERS

namespace host {
inline bool OwnHeadersIncluded()
{
    return std::strcmp(OwnForward(), "platform/Forward.h") == 0 &&
           std::strcmp(OwnTranslationOptions(), "options/TranslationOptions.h") == 0 &&
           std::strcmp(OwnKelSorn(), "translator/KelSorn.h") == 0;
}
} // namespace host
