// Wine's <excpt.h> names the intrinsics of structured exception handling
// (GetExceptionCode and the rest) for Microsoft's compiler only; clang has the
// same intrinsics under this target.
#pragma once

#include_next <excpt.h>

#ifndef GetExceptionCode
#define GetExceptionCode _exception_code
#define GetExceptionInformation (struct _EXCEPTION_POINTERS*)_exception_info
#define AbnormalTermination _abnormal_termination
#endif
