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

// A host built by Microsoft's compiler may choose another default packing
// (/Zp1, /Zp2, /Zp4) or calling convention (/Gv, /Gz) for its whole build than
// the libraries were built with. Every installed header therefore declares its
// types between KEL_BEGIN_PACKING and KEL_END_PACKING (the libraries' packing,
// 8) and marks KEL_CDECL every function that is no non-static member (free and
// static member functions, function pointer types), whose convention those
// options change; non-static members keep theirs whatever the host sets.
#if defined(_MSC_VER)
#define KEL_CDECL __cdecl
#define KEL_BEGIN_PACKING __pragma(pack(push, 8))
#define KEL_END_PACKING __pragma(pack(pop))
#else
#define KEL_CDECL
#define KEL_BEGIN_PACKING
#define KEL_END_PACKING
#endif

// Around static_asserts that pin the offsets of classes with virtual functions,
// which offsetof is only conditionally supported on: every compiler here lays
// them out as the checks say, and warns all the same.
#if defined(__GNUC__) || defined(__clang__)
#define KEL_BEGIN_OFFSET_CHECKS _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define KEL_END_OFFSET_CHECKS _Pragma("GCC diagnostic pop")
#else
#define KEL_BEGIN_OFFSET_CHECKS
#define KEL_END_OFFSET_CHECKS
#endif
