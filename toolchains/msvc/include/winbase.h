// Adds a flag of CreateSymbolicLinkW that libc++'s filesystem passes and
// Wine's <winbase.h> does not define yet. Wine declares the member
// FILE_DISPOSITION_INFO::DeleteFile before the macro DeleteFile (DeleteFileA
// or DeleteFileW), so code naming the member would reach a field that is not
// there: the macro goes, and callers name DeleteFileW.
#pragma once

#include_next <winbase.h>

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

#undef DeleteFile
