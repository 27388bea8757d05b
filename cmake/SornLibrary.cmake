# Common set-up of a shared library of this tree: its export define, its file
# name and the build's include folder (headers as "KelSorn/<folder>/...").
function(sorn_platform_library target export_define output_name)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name})
  if(WIN32)
    # Windows names carry no "lib" (KelSorn-2_7.dll); import libraries keep it.
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
  target_compile_definitions(${target} PRIVATE ${export_define})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${SORN_INCLUDE_DIR}>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
    # Calls inside a library go straight to its own functions.
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
endfunction()

# A translation-module plug-in: a shared library with the file name the
# translator asks for, in a folder of its own.
function(sorn_module_plugin target folder)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "KelMirel-2_7" SUFFIX ".dll"
    LIBRARY_OUTPUT_DIRECTORY ${folder}
    RUNTIME_OUTPUT_DIRECTORY ${folder})
  target_include_directories(${target} PRIVATE ${SORN_INCLUDE_DIR})
endfunction()
