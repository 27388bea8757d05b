# The installed package, in components:
#   Runtime      the translator library
#   Development  its headers, the CMake package KelSorn, the pkg-config file,
#                the import library (Windows) and the namelink (Linux)
#   Standins     the stand-in platform libraries and the toolkit stand-in, their
#                headers and their CMake package KelSornPlatform
#   Host         sorn-host, without the sample (samples/CMakeLists.txt)
#   Sample       the sample module and asset library (samples/CMakeLists.txt)
# A full installation holds the first three. The stand-ins carry the platform's
# own library names, so a host on the real platform installs Runtime and
# Development only, and the package then finds the platform's libraries.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SORN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/KelSorn)
set(SORN_INSTALL_STANDINS_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/KelSornPlatform)
set(SORN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KelSorn)
set(SORN_INSTALL_PLATFORM_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KelSornPlatform)
set(SORN_PACKAGE_DIR ${PROJECT_BINARY_DIR}/packaging)

set(platform_libraries KelObjects KelDevices NorvaneAssets QorCore)
if(TARGET SornSdk)
  list(APPEND platform_libraries SornSdk)
endif()

# Headers are installed below include/KelSorn and included as "KelSorn/...".
# Each library carries the version its file name ends with (-2_7: 2.7); the
# translator library its full version.
foreach(library KelSorn ${platform_libraries})
  target_include_directories(${library} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(NOT library STREQUAL "KelSorn")
    target_include_directories(${library} PUBLIC $<INSTALL_INTERFACE:${SORN_INSTALL_STANDINS_INCLUDEDIR}>)
  endif()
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

# Nothing below inside a host's tree (SORN_INSTALL: on at the top level, off
# as a subproject), so that the host's own installation holds none of it.
if(NOT SORN_INSTALL)
  return()
endif()

install(TARGETS KelSorn EXPORT KelSornTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(TARGETS ${platform_libraries} EXPORT KelSornPlatformTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Standins
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Standins
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Standins)

# The toolkit is bound at run time by its plain file name from the translator
# library's folder, so it is installed there, unversioned and outside the export.
if(TARGET KelTarvo)
  install(TARGETS KelTarvo
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Standins
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Standins
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Standins EXCLUDE_FROM_ALL)
endif()
# The translator library and the SDK stand-in both link libxml2, which on
# Windows is no system library: it comes with the translator.
if(WIN32 AND CMAKE_CROSSCOMPILING AND LibXml2_ROOT)
  install(FILES ${LibXml2_ROOT}/bin/libxml2.dll DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endif()

# The licence travels with the binaries.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/KelSorn COMPONENT Runtime)

# The library's headers with the platform declarations they include.
install(FILES KelSorn/options/TranslationOptions.h DESTINATION ${SORN_INSTALL_INCLUDEDIR}/options COMPONENT Development)
install(FILES KelSorn/Export.h DESTINATION ${SORN_INSTALL_INCLUDEDIR} COMPONENT Development)
install(FILES KelSorn/translator/Implementation.h KelSorn/translator/KelSorn.h
  KelSorn/translator/SornAssetTranslator.h
  ${SORN_GENERATED_INCLUDE_DIR}/KelSorn/translator/Version.h
  DESTINATION ${SORN_INSTALL_INCLUDEDIR}/translator COMPONENT Development)
install(FILES KelSorn/modules/ModuleContract.h KelSorn/modules/ModuleEntryPoints.h
  DESTINATION ${SORN_INSTALL_INCLUDEDIR}/modules COMPONENT Development)
install(FILES KelSorn/containers/HashMap.h KelSorn/containers/ProceduralTextureMapLayout.h
  KelSorn/containers/TextureMapRecording.h
  DESTINATION ${SORN_INSTALL_INCLUDEDIR}/containers COMPONENT Development)
install(DIRECTORY KelSorn/platform/ DESTINATION ${SORN_INSTALL_INCLUDEDIR}/platform COMPONENT Development
  FILES_MATCHING PATTERN "*.h")
# The stand-ins' own: what a host needs to make a device and assets with them,
# included as "standins/..." from a folder of the stand-ins' package, apart
# from the library's headers.
install(FILES standins/devices/VirtualDevice.h standins/devices/PluginFolders.h
  DESTINATION ${SORN_INSTALL_STANDINS_INCLUDEDIR}/standins/devices COMPONENT Standins)
install(FILES standins/assets/Asset.h DESTINATION ${SORN_INSTALL_STANDINS_INCLUDEDIR}/standins/assets
  COMPONENT Standins)
install(FILES standins/objects/PointerList.h DESTINATION ${SORN_INSTALL_STANDINS_INCLUDEDIR}/standins/objects
  COMPONENT Standins)

# Each package refers to the other's targets by their namespace. The file names
# carry major and minor version, so only those must match.
install(EXPORT KelSornTargets NAMESPACE KelSorn:: DESTINATION ${SORN_INSTALL_CMAKEDIR} COMPONENT Development)
configure_package_config_file(cmake/KelSornConfig.cmake.in ${SORN_PACKAGE_DIR}/KelSornConfig.cmake
  INSTALL_DESTINATION ${SORN_INSTALL_CMAKEDIR} PATH_VARS SORN_INSTALL_PLATFORM_CMAKEDIR)
write_basic_package_version_file(${SORN_PACKAGE_DIR}/KelSornConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
set(sorn_package_modules cmake/KelSornPlatformLibraries.cmake cmake/KelSornTranslationModule.cmake
  cmake/KelSornConfigurations.cmake)
install(FILES ${SORN_PACKAGE_DIR}/KelSornConfig.cmake ${SORN_PACKAGE_DIR}/KelSornConfigVersion.cmake
  ${sorn_package_modules}
  DESTINATION ${SORN_INSTALL_CMAKEDIR} COMPONENT Development)

install(EXPORT KelSornPlatformTargets NAMESPACE KelSornPlatform:: DESTINATION ${SORN_INSTALL_PLATFORM_CMAKEDIR}
  COMPONENT Standins)
configure_package_config_file(cmake/KelSornPlatformConfig.cmake.in ${SORN_PACKAGE_DIR}/KelSornPlatformConfig.cmake
  INSTALL_DESTINATION ${SORN_INSTALL_PLATFORM_CMAKEDIR})
write_basic_package_version_file(${SORN_PACKAGE_DIR}/KelSornPlatformConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${SORN_PACKAGE_DIR}/KelSornPlatformConfig.cmake ${SORN_PACKAGE_DIR}/KelSornPlatformConfigVersion.cmake
  cmake/KelSornConfigurations.cmake
  DESTINATION ${SORN_INSTALL_PLATFORM_CMAKEDIR} COMPONENT Standins)

# Both packages from the build tree as well (KelSorn_DIR=<build>/packaging):
# the same configuration files, beside the targets of the build and the files
# they include. Not in the MSVC-ABI build: its toolchain links its runtime
# into every target through the build interface, which a build-tree package
# would hand on to consumers, who link their own.
set(SORN_BUILD_TREE_PACKAGE ON)
if(TARGET SornMsvcRuntime)
  set(SORN_BUILD_TREE_PACKAGE OFF)
endif()
if(SORN_BUILD_TREE_PACKAGE)
  export(EXPORT KelSornTargets NAMESPACE KelSorn:: FILE ${SORN_PACKAGE_DIR}/KelSornTargets.cmake)
  export(EXPORT KelSornPlatformTargets NAMESPACE KelSornPlatform:: FILE ${SORN_PACKAGE_DIR}/KelSornPlatformTargets.cmake)
  foreach(module IN LISTS sorn_package_modules)
    configure_file(${module} ${SORN_PACKAGE_DIR} COPYONLY)
  endforeach()
endif()

if(NOT WIN32)
  # Relative to the file itself, so the installed tree can be moved.
  file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(pc_libs "")
  foreach(library KelSorn KelDevices KelObjects NorvaneAssets QorCore)
    string(APPEND pc_libs " -l$<TARGET_FILE_BASE_NAME:${library}>")
  endforeach()
  file(GENERATE OUTPUT ${SORN_PACKAGE_DIR}/kelsorn.pc CONTENT "prefix=\${pcfiledir}/${pc_to_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: KelSorn
Description: Asset translator library
Version: ${PROJECT_VERSION}
Libs: -L\${libdir}${pc_libs}
Cflags: -I\${includedir} -I\${includedir}/KelSornPlatform
")
  install(FILES ${SORN_PACKAGE_DIR}/kelsorn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endif()
