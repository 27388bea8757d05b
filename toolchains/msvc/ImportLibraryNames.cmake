# A target that links a Windows library by name (ws2_32) gets the name the
# linker looks for (ws2_32.lib) for Wine's import library (libws2_32.a), in
# SORN_MSVC_LIBRARY_DIR. msvcp140 is left out: the runtime makes a complete one
# of its own.
file(MAKE_DIRECTORY ${SORN_MSVC_LIBRARY_DIR})
file(GLOB wine_import_libraries ${SORN_WINE_LIBS}/lib*.a)
foreach(archive IN LISTS wine_import_libraries)
  get_filename_component(name ${archive} NAME_WE)
  string(REGEX REPLACE "^lib" "" name ${name})
  if(NOT name STREQUAL "msvcp140" AND NOT EXISTS ${SORN_MSVC_LIBRARY_DIR}/${name}.lib)
    file(CREATE_LINK ${archive} ${SORN_MSVC_LIBRARY_DIR}/${name}.lib SYMBOLIC)
  endif()
endforeach()
