// What the SDK stand-ins were last handed by getFileRootNode, for tests; both
// the default SDK and the plain one keep it.
#pragma once
#include <cstddef>

#include "KelSorn/platform/sdk/Export.h"

struct _xmlParserCtxt;

namespace sornsdk_cm_infra {
namespace CallRecord {

constexpr std::size_t kRecordedNameBytes = 1024;

/// The arguments of the calling thread's latest getFileRootNode call, and how
/// many calls it made. A file name is recorded up to its first
/// kRecordedNameBytes bytes.
struct RootNodeCall {
    int calls = 0;
    char fileName[kRecordedNameBytes + 1] = {}; // NUL-terminated
    std::size_t fileNameBytes = 0;
    int options = -1;
    const _xmlParserCtxt* context = nullptr;
};

/// A copy of the calling thread's record.
SORNSDK_API RootNodeCall LastRootNodeCall();
/// Whether this is the plain SDK (xmlReadFile and xmlGetProp as they are) rather than the default one.
SORNSDK_API bool IsPlainSdk();

/// Records one getFileRootNode call; nothing when memory runs out.
void Record(const char* fileName, int options, const _xmlParserCtxt* context) noexcept;

} // namespace CallRecord
} // namespace sornsdk_cm_infra
