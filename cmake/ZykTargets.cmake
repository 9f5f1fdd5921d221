# Helpers for the project's targets.

# zyk_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per library, registered with CTest. Every test runs with its
# home and XDG folders redirected into the build tree, so no test touches the real home.
function(zyk_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main pthread)
  set(home ${CMAKE_BINARY_DIR}/testhome/${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;ZYK_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data"
    TIMEOUT 300)
endfunction()

# zyk_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(zyk_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark pthread)
endfunction()

# zyk_add_plugin(<name> [HWACCESS] [OUTPUT_DIR <dir>] SOURCES <files...> LIBS <targets...>
#                [EXPORTS <C symbols...>])
# A dlopen-able module: hidden symbols, no undefined references, placed in the plug-in folder.
# With EXPORTS a version script keeps everything else local, including the standard library's
# template instantiations that hidden visibility alone would leave exported.
function(zyk_add_plugin name)
  cmake_parse_arguments(ARG "HWACCESS" "OUTPUT_DIR" "SOURCES;LIBS;EXPORTS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  if(ARG_EXPORTS)
    list(JOIN ARG_EXPORTS "; " symbols)
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
    file(WRITE ${map} "{\n  global: ${symbols};\n  local: *;\n};\n")
    target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  endif()
  set(dir ${ZYK_PLUGIN_DIR})
  if(ARG_HWACCESS)
    set(dir ${ZYK_HWACCESS_DIR})
  endif()
  if(ARG_OUTPUT_DIR)
    set(dir ${ARG_OUTPUT_DIR})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()

# zyk_add_carried_library(<name> SOURCES <files...> [LINKS <targets...>])
# A library that every module carries its own copy of (the framework, the portable core, the
# component tree): an object library <name>_objects wrapped in an interface target <name>.
# Every executable, shared library or module that links <name> gets all of its objects, so
# no static registration is dropped by the linker and each module has its own copy.
function(zyk_add_carried_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  target_link_libraries(${name}_objects PUBLIC zyk_base)
  add_library(${name} INTERFACE)
  set(links_objects "$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>")
  target_sources(${name} INTERFACE "$<${links_objects}:$<TARGET_OBJECTS:${name}_objects>>")
  target_link_libraries(${name} INTERFACE zyk_base ${ARG_LINKS})
  add_dependencies(${name} ${name}_objects)
endfunction()
