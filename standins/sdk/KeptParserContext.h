// The parser context each thread keeps between the documents the SDK reads for
// it without a context of the caller's. Creating and freeing a context takes
// libxml2's one process-wide lock (for its name dictionary), which threads
// reading side by side would otherwise queue on; a kept context parses without
// a dictionary shared with its documents, so none of that happens per parse.
// What it keeps is bounded: it is dropped after kKeptContextParses parses,
// when its dictionary grows past kKeptDictionaryBytes or a table past
// kKeptTableEntries, after any parse that
// failed or in which libxml2 reported running out of memory, when libxml2's
// memory functions are not those it was made with, and when the thread ends.
// (A refusal libxml2 absorbs without a report leaves a complete document and a
// context whose dictionary merely lacks an entry; the next parse resets the rest.)
#pragma once
#include <cstddef>

#include "KelSorn/platform/sdk/Export.h"

namespace sornsdk_cm_infra {

/// Longest document parsed on the kept context; a longer one parses on a
/// context of its own, whose dictionary its names share, as the kept one's
/// cannot (allocating each name on its own costs a long document more).
constexpr std::size_t kKeptDocumentBytes = 16 * 1024;
/// Parses a kept context serves before it is dropped.
constexpr int kKeptContextParses = 1000;
/// Most bytes a kept context's dictionary may hold after a parse.
constexpr std::size_t kKeptDictionaryBytes = 64 * 1024;
/// Most entries each of a kept context's tables (attributes of one element,
/// namespaces in scope, open elements) may have room for after a parse.
constexpr int kKeptTableEntries = 1024;

/// Frees the calling thread's kept context, if any; the thread's next parse makes a new one.
SORNSDK_API void DropKeptParserContext() noexcept;
/// Parses the calling thread's kept context has served; 0 when it keeps none.
SORNSDK_API int KeptParserContextUses() noexcept;

} // namespace sornsdk_cm_infra
