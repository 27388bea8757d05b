# cmake -DMODE=subdirectory|fetchcontent -DBUILD_TYPE=<type or empty> -DSOURCE=<checkout>
#       -DWORK=<folder> [-DGENERATOR=<generator>] [-DTOOLCHAIN=<file>] [-DEMULATOR=<runner>]
#       [-DLIBXML2_WINDOWS_DIR=<folder>] [-DLIBCXX_SOURCE_ROOT=<folder>]
#       [-DSHARED_LIBS=<the host's BUILD_SHARED_LIBS>] -P RunEmbedded.cmake
# Configures, builds and runs the embedding hosts in WORK; any failed step, or a
# library output left in the host's own bin/ or lib/, fails with a message.
# Then installs the host: nothing of the library's is installed with it, until
# the host turns SORN_INSTALL on.
foreach(required MODE SOURCE WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "RunEmbedded.cmake needs -D${required}=...")
  endif()
endforeach()

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status})")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(configure ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/embedding -B ${WORK}
  -DSORN_EMBED_MODE=${MODE} -DSORN_EMBED_SOURCE=${SOURCE} -DHOST_EXPECTED_BUILD_TYPE=${BUILD_TYPE})
if(GENERATOR)
  list(APPEND configure -G ${GENERATOR})
endif()
if(BUILD_TYPE)
  list(APPEND configure -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
endif()
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
if(LIBXML2_WINDOWS_DIR)
  list(APPEND configure -DSORN_LIBXML2_WINDOWS_DIR=${LIBXML2_WINDOWS_DIR})
endif()
if(NOT "${SHARED_LIBS}" STREQUAL "")
  list(APPEND configure -DBUILD_SHARED_LIBS=${SHARED_LIBS})
endif()
# The MSVC-ABI toolchain's libc++ sources, already fetched for the tree.
if(LIBCXX_SOURCE_ROOT)
  list(APPEND configure -DSORN_LIBCXX_SOURCE_ROOT=${LIBCXX_SOURCE_ROOT})
endif()
run_step("configuring the ${MODE} host" ${configure})
run_step("building the ${MODE} host" ${CMAKE_COMMAND} --build ${WORK})

# The library's binaries stay below its own binary folder.
foreach(folder bin lib)
  if(EXISTS ${WORK}/${folder})
    message(FATAL_ERROR "the library wrote into the host's binary root: ${WORK}/${folder}")
  endif()
endforeach()

# Every host program the build made (hosts.txt), each run on its own.
file(STRINGS ${WORK}/hosts.txt hosts)
if(NOT hosts)
  message(FATAL_ERROR "no host program listed in ${WORK}/hosts.txt")
endif()
foreach(host ${hosts})
  get_filename_component(name ${host} NAME_WE)
  run_step("running the ${MODE} host ${name}" ${EMULATOR} ${host})
endforeach()

# The host's installation holds nothing of the library's (SORN_INSTALL is off
# inside a host's tree), and the library's whole package once the host asks.
function(installed_files prefix result)
  file(REMOVE_RECURSE ${prefix})
  run_step("installing the ${MODE} host" ${CMAKE_COMMAND} --install ${WORK} --prefix ${prefix})
  file(GLOB_RECURSE files RELATIVE ${prefix} ${prefix}/*)
  set(${result} "${files}" PARENT_SCOPE)
endfunction()
installed_files(${WORK}/installed files)
if(files)
  message(FATAL_ERROR "the host's installation holds the library's files: ${files}")
endif()
run_step("turning SORN_INSTALL on" ${CMAKE_COMMAND} -DSORN_INSTALL=ON ${WORK})
run_step("building the ${MODE} host again" ${CMAKE_COMMAND} --build ${WORK})
installed_files(${WORK}/installed-with-library files)
foreach(expected "KelSorn-2_7" "KelSorn/translator/KelSorn.h" "cmake/KelSorn/KelSornConfig.cmake")
  string(FIND "${files}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "with SORN_INSTALL on, the host's installation lacks ${expected}: ${files}")
  endif()
endforeach()
