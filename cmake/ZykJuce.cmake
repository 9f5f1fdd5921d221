# JUCE's core module (Debian's juce-modules-source) as one static library, zyk_juce_core, that
# every library needing it links: the measurement engine now, the GUI library and the program
# later. JUCE's module target hands its sources to every target that links it; wrapped once
# here, they compile once per build folder instead of once per user (about a minute of CPU
# each). The wrapper is linked into shared libraries and modules, never exported from them
# (link them with -Wl,--exclude-libs,ALL).
#
# ccache keeps these objects across build folders and clones only because ZykOptions.cmake
# lets it ignore __DATE__ and __TIME__, which JUCE's sources name.

# zyk_require_juce_core(): defines zyk_juce_core on the first call; later calls do nothing.
# Only a build with a folder that calls it needs JUCE installed.
function(zyk_require_juce_core)
  if(TARGET zyk_juce_core)
    return()
  endif()
  # JUCE's module targets are ordinary targets, so they are visible in every folder.
  find_package(JUCE CONFIG REQUIRED)

  add_library(zyk_juce_core STATIC)
  # Its sources come with the interface target, so it is linked privately here and only the
  # include path and the settings pass on.
  target_link_libraries(zyk_juce_core PRIVATE juce::juce_core)
  # Users compile JUCE's headers with the same settings as its sources (debug mode included).
  target_compile_definitions(zyk_juce_core
    INTERFACE $<TARGET_PROPERTY:juce_core,INTERFACE_COMPILE_DEFINITIONS>
    PUBLIC JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
      JUCE_STANDALONE_APPLICATION=0)
  target_include_directories(zyk_juce_core SYSTEM PUBLIC ${JUCE_MODULES_DIR})
  # Third-party sources: their warnings are not ours to fix.
  target_compile_options(zyk_juce_core PRIVATE -w)
  # JUCE's module is one translation unit already.
  set_target_properties(zyk_juce_core PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(zyk_juce_core PUBLIC pthread dl z)
endfunction()
