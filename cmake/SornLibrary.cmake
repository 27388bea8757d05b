# sorn_shared_library_code(<target> <export define>): code compiled for one of
# this tree's shared libraries: the define that makes its export macro export,
# and calls inside the library that go straight to its own functions. On an
# object library the define is public: whatever links the objects is built as
# part of that library.
function(sorn_shared_library_code target export_define)
  get_target_property(type ${target} TYPE)
  set(scope PRIVATE)
  if(type STREQUAL "OBJECT_LIBRARY")
    set(scope PUBLIC)
  endif()
  target_compile_definitions(${target} ${scope} ${export_define})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${SORN_INCLUDE_DIR}>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
endfunction()

# sorn_shared_library_name(<target> <file name>): a shared library's file name,
# which on Windows carries no "lib" (KelSorn-2_7.dll; import libraries keep it),
# and the build's include folder (headers as "KelSorn/<folder>/...").
function(sorn_shared_library_name target output_name)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name})
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${SORN_INCLUDE_DIR}>)
endfunction()

# sorn_shared_library(<target> <export define> <file name>): both, for a shared
# library that compiles its own sources (the stand-ins, test libraries).
function(sorn_shared_library target export_define output_name)
  sorn_shared_library_code(${target} ${export_define})
  sorn_shared_library_name(${target} ${output_name})
endfunction()

# sorn_link_library_objects(<target>): links the translator library's objects
# into target (the shared library, white-box tests). Where the objects carry
# link-time optimisation (SORN_LIBRARY_IPO) they hold no machine code, so
# target links with it too: the shared library as a whole; any other program
# at its link only, so that its own sources are compiled as they are for a
# program that links the shared library (the replaced operator new and delete
# of a test stay calls, which valgrind pairs).
function(sorn_link_library_objects target)
  target_link_libraries(${target} PRIVATE KelSornObjects)
  if(NOT SORN_LIBRARY_IPO)
    return()
  endif()
  set(optimised INTERPROCEDURAL_OPTIMIZATION_RELEASE ON INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
  set_target_properties(KelSornObjects PROPERTIES ${optimised})
  if(target STREQUAL "KelSorn")
    set_target_properties(${target} PROPERTIES ${optimised})
    return()
  endif()
  set(flags ${CMAKE_CXX_LINK_OPTIONS_IPO})
  if(NOT flags)
    set(flags ${CMAKE_CXX_COMPILE_OPTIONS_IPO})
  endif()
  target_link_options(${target} PRIVATE "$<$<CONFIG:Release,RelWithDebInfo>:${flags}>")
endfunction()

# The translation module helper, the same in the installed package.
include(${CMAKE_CURRENT_LIST_DIR}/KelSornTranslationModule.cmake)

# A translation-module plug-in of the tests or benchmarks: the file name the
# translator asks for, in a folder of its own, linked as the test needs.
function(sorn_module_plugin target folder)
  _kelsorn_translation_module_file(${target} ${folder})
  target_include_directories(${target} PRIVATE ${SORN_INCLUDE_DIR})
endfunction()
