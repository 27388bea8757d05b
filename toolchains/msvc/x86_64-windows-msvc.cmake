# Cross-compiling 64-bit Windows binaries in the MSVC C++ ABI (decorated
# names, vtables, RTTI and exception handling as Microsoft's compiler emits
# them) with Debian's clang and lld 16, libc++ 16's headers and Wine's C
# runtime: ucrtbase.dll and vcruntime140.dll at run time, their headers and
# import libraries at build time. clang 14 is not used: at -O2 it lets a
# condition computed in a catch block flow into the code after it through the
# flags register, which the unwinder does not keep.
# The headers in include/ fill what no free package ships (the runtime's
# exception, type_info and allocation declarations, the C++ classification
# functions, timespec) or mend a clash with clang (winnt.h). The static part of
# the runtime (start-up code, exit list, operator new/delete, the type_info
# vtable, libc++'s extern templates, long-double math) is the library in
# runtime/, which LinkRuntime.cmake links into every target of the project.
# Programs run under Wine through toolchains/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(SORN_MSVC_DIR ${CMAKE_CURRENT_LIST_DIR})
set(SORN_LLVM_VERSION 16)
set(SORN_LLVM_DIR /usr/lib/llvm-${SORN_LLVM_VERSION})
set(SORN_WINE_INCLUDE /usr/include/wine/wine)
set(SORN_WINE_LIBS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)

set(CMAKE_C_COMPILER clang-${SORN_LLVM_VERSION})
set(CMAKE_CXX_COMPILER clang++-${SORN_LLVM_VERSION})
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_RC_COMPILER llvm-rc-${SORN_LLVM_VERSION})
set(CMAKE_AR llvm-ar-${SORN_LLVM_VERSION})
set(CMAKE_LINKER lld-link-${SORN_LLVM_VERSION})

# The whole search path is given, in this order: libc++ (whose <math.h>
# includes the next one), the shims, clang's own headers, Wine's C runtime and
# Windows headers; the compiler's default (a Visual Studio installation) is
# dropped. WINE_UNICODE_NATIVE makes WCHAR wchar_t, as it is on Windows.
# The runtime library is MultiThreadedDLL in every configuration (CMake adds
# _MT and _DLL): the release DLL runtime is the only one there is here.
set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir OUTPUT_VARIABLE SORN_CLANG_RESOURCE_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(SORN_MSVC_C_FLAGS
    "-nostdinc -Wno-unused-command-line-argument -isystem ${SORN_MSVC_DIR}/include -isystem ${SORN_CLANG_RESOURCE_DIR}/include -isystem ${SORN_WINE_INCLUDE}/msvcrt -isystem ${SORN_WINE_INCLUDE}/windows -DWINE_UNICODE_NATIVE")
# libc++ is used header-only: nothing is imported from a libc++ DLL, each
# module carries its own copy (the few extern templates come from the runtime
# library) and shares only the C runtime's types with its peers.
set(CMAKE_C_FLAGS_INIT "${SORN_MSVC_C_FLAGS}")
# Resource scripts (libxml2's version resource) include Wine's <winver.h>.
set(CMAKE_RC_FLAGS_INIT "-I ${SORN_WINE_INCLUDE}/windows -I ${SORN_WINE_INCLUDE}/msvcrt")
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${SORN_LLVM_DIR}/include/c++/v1 ${SORN_MSVC_C_FLAGS} -D_LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS -D_LIBCPP_HAS_THREAD_API_WIN32")

# Linked by lld-link through the compiler driver, against the runtime DLLs'
# import libraries only (the default libraries the objects name are a Visual
# Studio installation's). Wine's libucrtbase.a carries a mainCRTStartup of its
# own that builds no static object: the runtime library must come before it on
# the link line, as target_link_libraries puts it. vcruntime140 comes before
# ucrtbase, which exports the same exception and RTTI functions, so those are
# imported from vcruntime140.dll as Microsoft's linker would import them.
# The linker is named with its version: the driver finds a plain "lld" as the
# lld-link on the path, which may be another LLVM's, one that cannot read this
# compiler's bitcode for link-time optimisation.
set(SORN_MSVC_LIBRARY_DIR ${CMAKE_BINARY_DIR}/sorn-msvc-libraries)
set(SORN_MSVC_LINK_FLAGS "-fuse-ld=lld-link-${SORN_LLVM_VERSION} -nostdlib -Wl,-nodefaultlib -Wl,-libpath:${SORN_MSVC_LIBRARY_DIR}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${SORN_MSVC_LINK_FLAGS} -Wl,-entry:mainCRTStartup -Wl,-subsystem:console")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${SORN_MSVC_LINK_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${SORN_MSVC_LINK_FLAGS}")
set(SORN_MSVC_SYSTEM_LIBRARIES
    "${SORN_WINE_LIBS}/libvcruntime140.a ${SORN_WINE_LIBS}/libucrtbase.a ${SORN_WINE_LIBS}/libkernel32.a")
set(CMAKE_C_STANDARD_LIBRARIES "${SORN_MSVC_SYSTEM_LIBRARIES}" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "${SORN_MSVC_SYSTEM_LIBRARIES}" CACHE STRING "" FORCE)

# The answers FindThreads would get wrong are given: there are no POSIX
# threads, only Win32's.
foreach(check CMAKE_HAVE_LIBC_PTHREAD CMAKE_HAVE_PTHREADS_CREATE CMAKE_HAVE_PTHREAD_CREATE THREADS_HAVE_PTHREAD_ARG)
  set(${check} OFF CACHE INTERNAL "No POSIX threads under this toolchain")
endforeach()
if(SORN_MSVC_C_ONLY)
  # A C library (libxml2) built without the static runtime. Its checks link
  # programs against the import libraries alone, with Wine's own
  # mainCRTStartup: a check links exactly when the C runtime exports what it
  # asks for (no check program runs). A DLL has no entry point: the C runtime
  # is ucrtbase's, which initialises itself, and libxml2's per-thread state is
  # the compiler's TLS. _fltused, the marker the compiler names in every object
  # that uses floating point and that the static runtime would define, is
  # given another symbol's address: nothing reads it.
  set(CMAKE_TRY_COMPILE_TARGET_TYPE EXECUTABLE)
  string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-noentry -Wl,-alternatename:_fltused=__ImageBase")
  include(${SORN_MSVC_DIR}/ImportLibraryNames.cmake)
else()
  # The compiler checks cannot link a program before the runtime is built, so
  # a check that links would pass whatever it asks.
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  set(CMAKE_PROJECT_INCLUDE ${SORN_MSVC_DIR}/LinkRuntime.cmake)
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run under Wine, in a prefix of the build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${SORN_MSVC_DIR}/../wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
