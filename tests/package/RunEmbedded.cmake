# cmake -DMODE=subdirectory|fetchcontent -DBUILD_TYPE=<type or empty> -DSOURCE=<checkout>
#       -DWORK=<folder> [-DGENERATOR=<generator>] [-DTOOLCHAIN=<file>] [-DEMULATOR=<runner>]
#       [-DLIBXML2_WINDOWS_DIR=<folder>] [-DLIBCXX_SOURCE_ROOT=<folder>] -P RunEmbedded.cmake
# Configures, builds and runs the embedding hosts in WORK; any failed step, or a
# library output left in the host's own bin/ or lib/, fails with a message.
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
