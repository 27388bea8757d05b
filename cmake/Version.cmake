# The library's version, from project(): a generated header that the library
# and its hosts compile (KelSorn/translator/Version.h, installed with the others), and
# on Windows the DLL's version resource.
set(SORN_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/KelSorn/translator/Version.h.in ${SORN_GENERATED_INCLUDE_DIR}/KelSorn/translator/Version.h @ONLY)
foreach(target KelSornObjects KelSorn)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${SORN_GENERATED_INCLUDE_DIR}>)
endforeach()
if(WIN32)
  enable_language(RC)
  configure_file(${PROJECT_SOURCE_DIR}/KelSorn/translator/KelSorn.rc.in ${PROJECT_BINARY_DIR}/generated/KelSorn.rc @ONLY)
  target_sources(KelSorn PRIVATE ${PROJECT_BINARY_DIR}/generated/KelSorn.rc)
endif()
