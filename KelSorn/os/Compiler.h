// Compiler-specific attributes, defined for every compiler the project builds
// with (GCC, Clang in either ABI, Microsoft's), so that no source spells one
// under a compiler test of its own.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
/// Inlines every call inside the function that can be inlined.
#define SORN_FLATTEN __attribute__((flatten))
#elif defined(_MSC_VER)
#define SORN_FLATTEN [[msvc::flatten]]
#else
#define SORN_FLATTEN
#endif
