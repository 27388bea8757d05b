# The installed package: the translator library with the platform libraries it
# links (the stand-ins of this tree), its public headers below include/KelSorn,
# a CMake package whose target KelSorn::KelSorn a host links, and on Linux a
# pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SORN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/KelSorn)
set(SORN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KelSorn)

set(installed_libraries KelSorn KelObjects KelDevices NorvaneAssets QorCore)
if(TARGET SornSdk)
  list(APPEND installed_libraries SornSdk)
endif()

# Each library carries the version its file name ends with (-2_7: 2.7); the
# translator library its full version.
foreach(library IN LISTS installed_libraries)
  target_include_directories(${library} PUBLIC $<INSTALL_INTERFACE:${SORN_INSTALL_INCLUDEDIR}>)
  get_target_property(name ${library} OUTPUT_NAME)
  string(REGEX MATCH "-([0-9]+)_([0-9]+)$" suffix "${name}")
  set(version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
  if(library STREQUAL "KelSorn")
    set(version ${PROJECT_VERSION})
  endif()
  set_target_properties(${library} PROPERTIES VERSION ${version})
  if(NOT WIN32)
    # The libraries find each other in their own folder wherever it is.
    set_target_properties(${library} PROPERTIES SOVERSION ${CMAKE_MATCH_1} INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()

install(TARGETS ${installed_libraries} EXPORT KelSornTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The toolkit is bound at run time by its plain file name from the translator
# library's folder, so it is installed there, unversioned and outside the export.
if(TARGET KelTarvo)
  install(TARGETS KelTarvo
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
endif()
if(WIN32 AND CMAKE_CROSSCOMPILING AND TARGET SornSdk)
  install(FILES ${LibXml2_ROOT}/bin/libxml2.dll DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES options/TranslationOptions.h DESTINATION ${SORN_INSTALL_INCLUDEDIR}/options)
install(FILES translator/Export.h translator/Implementation.h translator/KelSorn.h translator/SornAssetTranslator.h
  DESTINATION ${SORN_INSTALL_INCLUDEDIR}/translator)
install(FILES modules/ModuleContract.h DESTINATION ${SORN_INSTALL_INCLUDEDIR}/modules)
install(FILES containers/HashMap.h containers/ProceduralTextureMap.h DESTINATION ${SORN_INSTALL_INCLUDEDIR}/containers)
# The platform's declarations, and the stand-ins' own: what a host needs to
# make a device and assets in this tree.
install(DIRECTORY platform/ DESTINATION ${SORN_INSTALL_INCLUDEDIR}/platform FILES_MATCHING PATTERN "*.h")
install(FILES standins/devices/VirtualDevice.h standins/devices/PluginFolders.h
  DESTINATION ${SORN_INSTALL_INCLUDEDIR}/standins/devices)
install(FILES standins/assets/Asset.h DESTINATION ${SORN_INSTALL_INCLUDEDIR}/standins/assets)

install(EXPORT KelSornTargets NAMESPACE KelSorn:: DESTINATION ${SORN_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/KelSornConfig.cmake.in ${CMAKE_BINARY_DIR}/KelSornConfig.cmake
  INSTALL_DESTINATION ${SORN_INSTALL_CMAKEDIR})
# The file names carry major and minor version, so only those must match.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KelSornConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KelSornConfig.cmake ${CMAKE_BINARY_DIR}/KelSornConfigVersion.cmake
  DESTINATION ${SORN_INSTALL_CMAKEDIR})

if(NOT WIN32)
  # Relative to the file itself, so the installed tree can be moved.
  file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(pc_libs "")
  foreach(library KelSorn KelDevices KelObjects NorvaneAssets QorCore)
    string(APPEND pc_libs " -l$<TARGET_FILE_BASE_NAME:${library}>")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kelsorn.pc CONTENT "prefix=\${pcfiledir}/${pc_to_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${SORN_INSTALL_INCLUDEDIR}

Name: KelSorn
Description: Asset translator library
Version: ${PROJECT_VERSION}
Libs: -L\${libdir}${pc_libs}
Cflags: -I\${includedir}
")
  install(FILES ${CMAKE_BINARY_DIR}/kelsorn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
