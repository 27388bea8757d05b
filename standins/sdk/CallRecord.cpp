#include "KelSorn/standins/sdk/CallRecord.h"

#include <mutex>

namespace sornsdk_cm_infra {
namespace CallRecord {

namespace {

std::mutex gMutex; // guards gLast
RootNodeCall gLast;

} // namespace

RootNodeCall LastRootNodeCall()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gLast;
}

bool IsPlainSdk()
{
#if defined(SORN_PLAIN_SDK)
    return true;
#else
    return false;
#endif
}

void Record(const char* fileName, int options, const _xmlParserCtxt* context) noexcept
{
    std::lock_guard<std::mutex> lock(gMutex);
    ++gLast.calls;
    gLast.options = options;
    gLast.context = context;
    try {
        gLast.fileName = fileName ? fileName : "<null>";
    } catch (...) {
        gLast.fileName.clear();
    }
}

} // namespace CallRecord
} // namespace sornsdk_cm_infra
