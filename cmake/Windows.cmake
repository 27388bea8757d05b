# The 64-bit Windows build from Linux (toolchain file mingw-w64-x86_64.cmake):
# libxml2 and GoogleTest come from Debian's sources, built with the cross
# compiler, and every program runs under Wine from the one bin/ folder.

# libxml2, cross-built once per build tree and then found like an installed one;
# in the MSVC ABI with that build's toolchain, so that it writes through the
# same C runtime (ucrtbase.dll) as the rest. A host that builds the library
# inside its own tree may bring its own libxml2 instead
# (SORN_LIBXML2_WINDOWS_BUILD off, libxml2 found by find_package).
option(SORN_LIBXML2_WINDOWS_BUILD "Cross-build libxml2 from Debian's sources" ${PROJECT_IS_TOP_LEVEL})
if(SORN_LIBXML2_WINDOWS_BUILD)
  set(SORN_LIBXML2_WINDOWS_DIR ${PROJECT_BINARY_DIR}/libxml2 CACHE PATH
    "Folder where libxml2 for Windows is built; its prefix/ is what the build uses")
  set(libxml2_toolchain)
  if(CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
    set(libxml2_toolchain msvc)
  endif()
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/toolchains/build-libxml2-windows.sh ${SORN_LIBXML2_WINDOWS_DIR} ${libxml2_toolchain}
    RESULT_VARIABLE libxml2_result)
  if(NOT libxml2_result EQUAL 0)
    message(FATAL_ERROR "libxml2 for Windows could not be built (${libxml2_result})")
  endif()
  set(LibXml2_ROOT ${SORN_LIBXML2_WINDOWS_DIR}/prefix)
  list(APPEND CMAKE_FIND_ROOT_PATH ${LibXml2_ROOT})
  # Its own CMake package names the DLL as well as the import library, so a
  # program's $<TARGET_RUNTIME_DLLS> includes it.
  set(CMAKE_FIND_PACKAGE_PREFER_CONFIG ON)
  # The loader finds it beside the libraries that use it.
  file(COPY ${LibXml2_ROOT}/bin/libxml2.dll DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()

# sorn_googletest(): GTest::gtest, GTest::gtest_main and GTest::gmock built from
# Debian's googletest sources, as no Windows build of them is packaged.
function(sorn_googletest)
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW) # lets the next line reach its option()
  set(INSTALL_GTEST OFF)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endfunction()

# sorn_benchmark(): benchmark::benchmark built from Debian's source package of
# the installed Google Benchmark (toolchains/msvc/fetch-benchmark-source.sh),
# in the MSVC ABI only: compiled by the build's own toolchain, it shares the
# build's libc++ and C runtime, as no packaged build could.
function(sorn_benchmark)
  set(source_root ${PROJECT_BINARY_DIR}/benchmark-source)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/toolchains/msvc/fetch-benchmark-source.sh ${source_root}
                  RESULT_VARIABLE benchmark_result)
  if(NOT benchmark_result EQUAL 0)
    message(FATAL_ERROR "Google Benchmark's sources could not be fetched (${benchmark_result})")
  endif()
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW) # lets the options below reach its option()
  # The library alone, static, with the version Debian's build gives it; its
  # warnings are its own (the project's -Werror does not reach them).
  set(BENCHMARK_ENABLE_TESTING OFF)
  set(BENCHMARK_ENABLE_INSTALL OFF)
  set(BENCHMARK_ENABLE_WERROR OFF)
  set(BENCHMARK_INSTALL_DOCS OFF)
  file(STRINGS ${source_root}/benchmark/.source-version debian_version)
  string(REGEX REPLACE "-[^-]*$" "" GIT_VERSION "${debian_version}")
  # What its cross-compiled feature checks find, answered so that they do not
  # warn: the standard regex and steady clock (libc++'s), and no POSIX rt
  # library (a check that only compiles would find one).
  set(HAVE_STD_REGEX 1)
  set(HAVE_STEADY_CLOCK 1)
  set(HAVE_LIB_RT 0)
  # Its build tree exports its targets, which must then name no target of
  # ours: the static runtime (link_libraries) stays off them and comes with
  # the program that links them.
  get_property(linked DIRECTORY PROPERTY LINK_LIBRARIES)
  set_property(DIRECTORY PROPERTY LINK_LIBRARIES "")
  add_subdirectory(${source_root}/benchmark ${PROJECT_BINARY_DIR}/benchmark EXCLUDE_FROM_ALL)
  set_property(DIRECTORY PROPERTY LINK_LIBRARIES "${linked}")
  target_compile_options(benchmark PRIVATE -Wno-error)
endfunction()
