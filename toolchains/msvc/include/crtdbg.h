// Completes Wine's <crtdbg.h> with the report-file setting that programs call
// to keep the C runtime's assertions off dialog boxes. There is no debug C
// runtime here, so, as in a release build, the call does nothing.
#pragma once

#include_next <crtdbg.h>

#ifndef _CRTDBG_FILE_STDERR
typedef void* _HFILE;
#define _CRTDBG_INVALID_HFILE ((_HFILE)(intptr_t)-1)
#define _CRTDBG_HFILE_ERROR ((_HFILE)(intptr_t)-2)
#define _CRTDBG_FILE_STDOUT ((_HFILE)(intptr_t)-4)
#define _CRTDBG_FILE_STDERR ((_HFILE)(intptr_t)-5)
#define _CRTDBG_REPORT_FILE ((_HFILE)(intptr_t)-6)
#define _CrtSetReportFile(type, file) ((_HFILE)0)
#endif
