# The include folder of the build: ${SORN_INCLUDE_DIR}/KelSorn/<folder> is each
# source folder below, so every header is reached as "KelSorn/<folder>/..." and
# a host's own folders of the same names (platform/, translator/) never stand
# in for the library's. The source layout stays as it is. Each folder is a
# symbolic link; where one cannot be made (a Windows host without the right to
# make links) or SORN_FORWARDING_HEADERS is set, each header gets a forwarding
# header instead, written anew whenever a header is added or removed.
set(SORN_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
set(sorn_header_folders bench containers fuzz modules options os platform samples standins tests translator)

# Writes <file> only when its text changes, so a reconfigure rebuilds nothing.
function(sorn_write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

function(sorn_forwarding_headers folder)
  set(root ${SORN_INCLUDE_DIR}/KelSorn/${folder})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${folder}
    ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.hpp ${PROJECT_SOURCE_DIR}/${folder}/*.inc)
  foreach(header ${headers})
    sorn_write_if_changed(${root}/${header} "#include \"${PROJECT_SOURCE_DIR}/${folder}/${header}\"\n")
  endforeach()
endfunction()

file(MAKE_DIRECTORY ${SORN_INCLUDE_DIR}/KelSorn)
foreach(folder ${sorn_header_folders})
  set(entry ${SORN_INCLUDE_DIR}/KelSorn/${folder})
  set(linked 1)
  if(NOT SORN_FORWARDING_HEADERS)
    if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
      file(REMOVE_RECURSE ${entry})
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${entry} SYMBOLIC RESULT linked)
  endif()
  if(NOT linked EQUAL 0)
    if(IS_SYMLINK ${entry})
      file(REMOVE ${entry})
    endif()
    sorn_forwarding_headers(${folder})
  endif()
endforeach()
