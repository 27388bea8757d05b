# kelsorn_add_translation_module(<target> [FOLDER <folder>] <source>...)
#
# A translation module: the plug-in the translator loads by one file name,
# KelMirel-2_7.dll, on every system (no "lib" in front, ".dll" on Linux too).
# The module is a MODULE library (loaded at run time, never linked against)
# whose file lies alone in FOLDER (by default <target>/ below the current binary
# folder; multi-configuration generators add the configuration's name), the
# folder a host or sorn-host is given. Only what KELMIREL_ENTRY marks is
# exported: the rest of the module is hidden, as on Windows. It links
# KelSorn::KelSorn, which brings the contract's headers, C++17 and the
# platform libraries. Installed with the CMake package KelSorn, and defined in
# the library's own build, so it works the same in a host's tree.
function(kelsorn_add_translation_module target)
  cmake_parse_arguments(PARSE_ARGV 1 module "" "FOLDER" "")
  if(NOT module_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kelsorn_add_translation_module(${target}): no sources given")
  endif()
  if(NOT module_FOLDER)
    set(module_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/${target})
  endif()
  add_library(${target} MODULE ${module_UNPARSED_ARGUMENTS})
  _kelsorn_translation_module_file(${target} ${module_FOLDER})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE KelSorn::KelSorn)
endfunction()

# The file name and folder of a translation module; for the library's own
# test modules, which link less than a module does.
function(_kelsorn_translation_module_file target folder)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "KelMirel-2_7" SUFFIX ".dll"
    LIBRARY_OUTPUT_DIRECTORY ${folder}
    RUNTIME_OUTPUT_DIRECTORY ${folder})
endfunction()
