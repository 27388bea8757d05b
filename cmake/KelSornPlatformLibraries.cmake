# The platform libraries found by their file names, for an installation of the
# platform that brings no KelSornPlatform package: imported targets of the same
# names as that package's. Looked for in KelSornPlatform_LIBRARY_DIR first, then
# wherever find_library looks. Sets KelSornPlatform_MISSING to the file names
# not found; a target is made only for a library found.
set(KelSornPlatform_MISSING "")
foreach(_kelsorn_entry KelObjects:KelObjects-2_7 KelDevices:KelDevices-2_7
        NorvaneAssets:norvaneassetapi_new-2_5 QorCore:qor_core-2_5 SornSdk:sornsdk-2_5)
  string(REPLACE ":" ";" _kelsorn_entry "${_kelsorn_entry}")
  list(GET _kelsorn_entry 0 _kelsorn_target)
  list(GET _kelsorn_entry 1 _kelsorn_file)
  if(TARGET KelSornPlatform::${_kelsorn_target})
    continue()
  endif()
  find_library(KelSornPlatform_${_kelsorn_target}_LIBRARY NAMES ${_kelsorn_file}
    HINTS ${KelSornPlatform_LIBRARY_DIR})
  if(NOT KelSornPlatform_${_kelsorn_target}_LIBRARY)
    list(APPEND KelSornPlatform_MISSING ${_kelsorn_file})
    continue()
  endif()
  add_library(KelSornPlatform::${_kelsorn_target} UNKNOWN IMPORTED)
  set_target_properties(KelSornPlatform::${_kelsorn_target} PROPERTIES
    IMPORTED_LOCATION "${KelSornPlatform_${_kelsorn_target}_LIBRARY}")
endforeach()
unset(_kelsorn_entry)
unset(_kelsorn_target)
unset(_kelsorn_file)
