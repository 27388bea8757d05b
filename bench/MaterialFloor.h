// The floor of a material translation: the essential work of finding and
// reading its bindings document safely, written here on its own terms, apart
// from the library's and the stand-ins' code, so that it stays put when they
// change. It includes, at every call:
//  - the asset's implementation list asked for the "ImplementationKel" entry,
//    whose value the asset library resolves to the file name;
//  - the library's look at the file before an SDK gets its name: stat, open,
//    fstat, pread to the end in 16 KiB pieces from the stack, each scanned for
//    NUL, close;
//  - the SDK's read: open, fstat, pread of the whole file into a buffer, close;
//  - the parse with libxml2 (option 256, no network, no reports, no
//    dictionary shared with the document) on a parser context the calling
//    thread keeps; the first "bindings", the first "desc" below it and its
//    two attributes.
#pragma once
#include "bench/BenchSetup.h"

namespace SornBench {

/// The floor's work for material; whether the bindings document was read.
/// Any thread may call it.
bool MaterialFloor(const Asset& material, norvane::platform::core::string::UTF8String& description,
                   norvane::platform::core::string::UTF8String& tag);

} // namespace SornBench
