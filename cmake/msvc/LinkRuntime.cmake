# Run at the end of each project() under the MSVC-ABI toolchain: builds the
# static runtime once per build tree and links it into every target created
# after it. It stays out of installed packages' link interfaces: a consumer
# links its own. The compiler checks' projects are left alone.
if(NOT TARGET SornMsvcRuntime AND NOT PROJECT_NAME STREQUAL "CMAKE_TRY_COMPILE")
  add_subdirectory(${SORN_MSVC_DIR}/runtime ${CMAKE_BINARY_DIR}/sorn-msvc-runtime)
  link_libraries($<BUILD_INTERFACE:SornMsvcRuntime>)
endif()
