# The program's installed layout, the same as in the build tree: everything of the program in
# one folder, <prefix>/lib/consolo, and a link to the program in <prefix>/bin.
#
#   lib/consolo/consolo               the program (finds the rest beside itself)
#   lib/consolo/consolo-gtk.so        its GTK front end, opened when it shows windows on a display
#   lib/consolo/consolo.theme         the program's theme
#   lib/consolo/resources/            the framework's resources (default.theme), the key bindings
#   lib/consolo/lib/                  the platform libraries and the measurement engine
#   lib/consolo/Plugins/              the panel and network monitor plug-ins with their themes and
#                                     the panel's model documents
#   lib/consolo/hwaccess/             the hardware-access plug-in (the FireWire device families)
#   bin/consolo                       a link to lib/consolo/consolo
#
# Installed by root the folders and files belong to root and only root may write them, which
# is what the plug-in scan asks of a module folder.
function(zyk_add_install_rules)
  # The function runs deferred, in the top folder's scope: what it needs is set here.
  set(ZYK_INSTALL_DIR lib/consolo)
  if(NOT TARGET consolo)
    return()
  endif()
  # The program and its tests run with the plug-ins: building them builds them.
  foreach(plugin korviapanel qxnetmonitor korviadevice)
    if(TARGET ${plugin})
      foreach(target consolo app_program_tests app_firewire_tests app_panelsettings_tests app_run_tests)
        if(TARGET ${target})
          add_dependencies(${target} ${plugin})
        endif()
      endforeach()
    endif()
  endforeach()
  include(GNUInstallDirs)
  set(dir ${ZYK_INSTALL_DIR})
  set_target_properties(consolo PROPERTIES INSTALL_RPATH "$ORIGIN/lib")
  install(TARGETS consolo RUNTIME DESTINATION ${dir})
  set_target_properties(consolo_gtk PROPERTIES INSTALL_RPATH "$ORIGIN/lib")
  install(TARGETS consolo_gtk LIBRARY DESTINATION ${dir})
  install(TARGETS zyktext zyksystem zykgui qxnet sonalyx LIBRARY DESTINATION ${dir}/lib)
  if(TARGET korviadevice)
    set_target_properties(korviadevice PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
    install(TARGETS zykfirewire LIBRARY DESTINATION ${dir}/lib)
    install(TARGETS korviadevice LIBRARY DESTINATION ${dir}/hwaccess)
  endif()
  get_property(theme CACHE ZYK_APP_THEME_SOURCE PROPERTY VALUE)
  install(DIRECTORY ${theme}/ DESTINATION ${dir}/consolo.theme)
  install(DIRECTORY ${ZYK_ROOT_DIR}/framework/resources/ DESTINATION ${dir}/resources)
  install(FILES ${ZYK_ROOT_DIR}/app/resources/commands.xml ${ZYK_ROOT_DIR}/app/resources/sonalyxdefs.xml
    DESTINATION ${dir}/resources)
  if(TARGET korviapanel)
    set_target_properties(korviapanel PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
    install(TARGETS korviapanel LIBRARY DESTINATION ${dir}/Plugins)
    install(DIRECTORY ${ZYK_ROOT_DIR}/Plugins/korviapanel/resources/korviapanel.theme/
      DESTINATION ${dir}/Plugins/korviapanel.theme)
    install(FILES ${ZYK_ROOT_DIR}/Plugins/korviapanel/resources/quillondefs.xml
      ${ZYK_ROOT_DIR}/Plugins/korviapanel/resources/quillondsp.xml
      DESTINATION ${dir}/Plugins/korviapanel.resources)
  endif()
  if(TARGET qxnetmonitor)
    set_target_properties(qxnetmonitor PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
    install(TARGETS qxnetmonitor LIBRARY DESTINATION ${dir}/Plugins)
    install(DIRECTORY ${ZYK_ROOT_DIR}/Plugins/qxnetmonitor/resources/qxnetmonitor.theme/
      DESTINATION ${dir}/Plugins/qxnetmonitor.theme)
  endif()
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK ../${dir}/consolo \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/consolo\" SYMBOLIC)
  ")
endfunction()
