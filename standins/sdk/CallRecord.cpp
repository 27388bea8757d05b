#include "standins/sdk/CallRecord.h"

#include <cstring>

namespace sornsdk_cm_infra {
namespace CallRecord {

namespace {

// One record per thread: threads reading side by side would otherwise all
// write one record, under one lock, at every read. Trivially destructible, so
// that a thread ending leaves nothing behind where the runtime runs no
// destructor of a DLL's thread-local objects.
struct ThreadRecord {
    int calls = 0;
    int options = -1;
    const _xmlParserCtxt* context = nullptr;
    std::size_t nameBytes = 0;
    char name[kRecordedNameBytes] = {};
};

thread_local ThreadRecord tLast;

} // namespace

RootNodeCall LastRootNodeCall()
{
    RootNodeCall call;
    call.calls = tLast.calls;
    call.options = tLast.options;
    call.context = tLast.context;
    std::memcpy(call.fileName, tLast.name, tLast.nameBytes);
    call.fileNameBytes = tLast.nameBytes;
    return call;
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
    ++tLast.calls;
    tLast.options = options;
    tLast.context = context;
    const char* const name = fileName ? fileName : "<null>";
    tLast.nameBytes = strnlen(name, sizeof tLast.name);
    std::memcpy(tLast.name, name, tLast.nameBytes);
}

} // namespace CallRecord
} // namespace sornsdk_cm_infra
