# Maps every configuration a consumer may build (Debug, Release, MinSizeRel,
# RelWithDebInfo) to one the package holds: its own when installed, else what
# the consumer's own map names first (CMAKE_MAP_IMPORTED_CONFIG_<CONFIG>), then
# the installed configurations, optimised ones first. A Debug host thus links
# the release libraries, which is safe: nothing of the C runtime or the
# standard library crosses their interface (docs/windows-msvc.md).
#   kelsorn_map_configurations(<imported target>...)
function(kelsorn_map_configurations)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(installed ${target} IMPORTED_CONFIGURATIONS)
    if(NOT installed)
      continue() # one location for every configuration
    endif()
    set(preferred)
    foreach(config RELWITHDEBINFO RELEASE MINSIZEREL DEBUG)
      if(config IN_LIST installed)
        list(APPEND preferred ${config})
      endif()
    endforeach()
    list(APPEND preferred ${installed})
    list(REMOVE_DUPLICATES preferred)
    foreach(config DEBUG RELEASE MINSIZEREL RELWITHDEBINFO)
      if(config IN_LIST installed)
        continue()
      endif()
      get_target_property(map ${target} MAP_IMPORTED_CONFIG_${config})
      if(NOT map)
        set(map)
      endif()
      list(APPEND map ${preferred})
      set_property(TARGET ${target} PROPERTY MAP_IMPORTED_CONFIG_${config} ${map})
    endforeach()
  endforeach()
endfunction()
