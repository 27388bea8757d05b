# Cross-compiling the 64-bit Windows binaries with mingw-w64 (posix threads).
# Binaries are linked with -static, so libgcc, libstdc++ and winpthread live
# inside each one and the output folder needs no compiler runtime DLLs. Test
# programs run under Wine through the wrapper beside this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SORN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SORN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SORN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SORN_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${SORN_MINGW_TRIPLE}-objdump)

# Libraries, headers and packages come from the target's folders only (plus
# what a project appends, such as the cross-built libxml2); tools from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${SORN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Test programs run under Wine, in a prefix of the build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
