# Installs the build into a fresh prefix and runs the installed program headless with the C32
# demo: it must write both PNGs and exit 0, finding its plug-in, theme and libraries in the
# installed layout alone.
# -DBUILD=<build folder> -DPREFIX=<fresh folder> -DPORT=<discovery port>
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE installed
  OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed})")
endif()
file(MAKE_DIRECTORY ${PREFIX}/runtime)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    XDG_RUNTIME_DIR=${PREFIX}/runtime ASAN_OPTIONS=detect_leaks=0
    ${PREFIX}/bin/consolo --loopback --discovery-port ${PORT} --demo "Korvia C32NX" --open "Korvia C32NX"
    --snapshot-dir ${PREFIX}/shots
  RESULT_VARIABLE ran OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the installed program failed (${ran}):\n${output}\n${errors}")
endif()
foreach(png launcher.png panel.png)
  string(FIND "${output}" "${PREFIX}/shots/${png}" at)
  if(at EQUAL -1 OR NOT EXISTS ${PREFIX}/shots/${png})
    message(FATAL_ERROR "the installed program did not write ${png}:\n${output}")
  endif()
endforeach()
