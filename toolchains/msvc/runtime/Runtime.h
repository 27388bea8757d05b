// The static part of the C and C++ runtime that each module built for the
// MSVC ABI links into itself: the start-up code, the module's own exit list,
// the global allocation functions and the type_info vtable. The dynamic part
// (ucrtbase.dll, vcruntime140.dll) is the one Wine provides.
#pragma once

namespace SornMsvcRuntime {
/// Runs the module's C and C++ initialisers; false when a C initialiser failed.
bool initialize();
/// Runs and empties the module's exit list (static destructors, atexit).
void finalize();
} // namespace SornMsvcRuntime
