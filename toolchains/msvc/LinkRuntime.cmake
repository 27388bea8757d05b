# Run at the end of each project() under the MSVC-ABI toolchain: builds the
# static runtime, with libc++'s compiled library from Debian's sources, once
# per build tree and links it into every target created after it. It stays out
# of installed packages' link interfaces: a consumer links its own. The
# compiler checks' projects are left alone.
if(NOT TARGET SornMsvcRuntime AND NOT PROJECT_NAME STREQUAL "CMAKE_TRY_COMPILE")
  set(SORN_LIBCXX_SOURCE_ROOT ${CMAKE_BINARY_DIR}/libcxx-source CACHE PATH
    "Folder where libc++'s sources are extracted; its libcxx/ is what the build uses")
  execute_process(COMMAND ${SORN_MSVC_DIR}/fetch-libcxx-source.sh ${SORN_LIBCXX_SOURCE_ROOT}
                  RESULT_VARIABLE libcxx_result)
  if(NOT libcxx_result EQUAL 0)
    message(FATAL_ERROR "libc++'s sources could not be fetched (${libcxx_result})")
  endif()
  set(SORN_LIBCXX_SOURCE_DIR ${SORN_LIBCXX_SOURCE_ROOT}/libcxx)

  include(${SORN_MSVC_DIR}/ImportLibraryNames.cmake)
  add_subdirectory(${SORN_MSVC_DIR}/runtime ${CMAKE_BINARY_DIR}/sorn-msvc-runtime)
  link_libraries($<BUILD_INTERFACE:SornMsvcRuntime>)
endif()
