// Symbol visibility shared by every library of the tree. Each library defines
// its own <LIB>_API from these, switched by a PRIVATE <LIB>_EXPORTS define.
#pragma once

#if defined(_WIN32)
#define KEL_DLL_EXPORT __declspec(dllexport)
#define KEL_DLL_IMPORT __declspec(dllimport)
#else
#define KEL_DLL_EXPORT __attribute__((visibility("default")))
#define KEL_DLL_IMPORT __attribute__((visibility("default")))
#endif
