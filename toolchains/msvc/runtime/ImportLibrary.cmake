# Writes an import library naming every export of a DLL:
#   cmake -DDLL=... -DLIB=... -DREADOBJ=llvm-readobj -DDLLTOOL=llvm-dlltool -P ImportLibrary.cmake
execute_process(COMMAND ${READOBJ} --coff-exports ${DLL} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Name: [^\n]+" names "${listing}")
get_filename_component(dll_name ${DLL} NAME)
set(definition "LIBRARY ${dll_name}\nEXPORTS\n")
foreach(name IN LISTS names)
  string(REGEX REPLACE "^Name: " "" name "${name}")
  string(APPEND definition "${name}\n")
endforeach()
file(WRITE ${LIB}.def "${definition}")
execute_process(COMMAND ${DLLTOOL} -m i386:x86-64 -D ${dll_name} -d ${LIB}.def -l ${LIB} COMMAND_ERROR_IS_FATAL ANY)
