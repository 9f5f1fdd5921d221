# Helpers for the project's targets.

set(ZYK_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(ZYK_ROOT_DIR ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# Test code is compiled with -Og whatever the build type: in a test program the time goes into
# the code under test, which keeps the tree's own optimisation, while the tests' macro-heavy
# bodies cost two to three times as much to compile at -O1 or -O3 (and more with sanitizers)
# for no gain in what they check. The flag follows the build type's, so it wins.
set(ZYK_TEST_CODE_FLAGS -Og)

# Every program, library and plug-in carries its own copy of the framework, so the dynamic
# loader's work at start-up (and at each plug-in's dlopen) is mostly the relative relocations of
# those copies' vtables and tables: packed (DT_RELR, glibc 2.36) they take a few kilobytes to
# read instead of megabytes. -O1 gives the loader's symbol hash tables shorter chains. A linker
# without packed relocations (binutils before 2.38) links as before.
include(CheckLinkerFlag)
# lld links a test program, sanitizer or Release, in about a third of the CPU time GNU ld takes,
# and linking is most of what a build costs once ccache holds every object. It takes LLVM 15
# or later to pack relative relocations in the form glibc loads (Debian's default lld is 14), so
# the compiler is pointed at that version's folder; gcc and clang look for ld.lld there first.
# Without it, GNU ld links.
find_program(ZYK_LLD ld.lld PATHS /usr/lib/llvm-16/bin /usr/lib/llvm-15/bin NO_DEFAULT_PATH)
if(ZYK_LLD)
  get_filename_component(zyk_lld_dir ${ZYK_LLD} DIRECTORY)
  set(CMAKE_REQUIRED_LINK_OPTIONS -B${zyk_lld_dir})
  check_linker_flag(CXX "-fuse-ld=lld" ZYK_LINKER_LLD)
  if(ZYK_LINKER_LLD)
    set(CMAKE_REQUIRED_LINK_OPTIONS -B${zyk_lld_dir} -fuse-ld=lld)
    add_link_options(-B${zyk_lld_dir} -fuse-ld=lld)
  endif()
endif()
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" ZYK_LINKER_PACKS_RELOCATIONS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
add_link_options(-Wl,-O1 -Wl,--hash-style=gnu)
if(ZYK_LINKER_PACKS_RELOCATIONS)
  add_link_options(-Wl,-z,pack-relative-relocs)
endif()

# The tests that take longest, in seconds in the sanitizer tree: ctest starts the costliest
# first, so on a machine with few cores they run beside the many short ones instead of alone at
# the end (a fresh clone has no times of an earlier run for ctest to go by). The desktop runs
# mostly wait for the program and the window manager.
set(ZYK_TEST_COSTS
  app_program_windowmanager 72 korviapanel_rack_tests 51 app_audioengine_tests 35 app_run_tests 27
  korviapanel_editor_tests 26 korviapanel_presets_tests 25 qxnetmonitor_tests 25 componenttree_tests 25
  app_program_desktop 24 korviapanel_mixer_tests 23 app_program_presetdrag 22 korviapanel_demo_tests 21
  app_sonalyxpanel_tests 18 app_tests 18 qxnet_tests 17 app_firewire_tests 16)

# zyk_test_cost(<test>): gives the test its cost from ZYK_TEST_COSTS, if it is there.
function(zyk_test_cost test)
  list(FIND ZYK_TEST_COSTS ${test} index)
  if(index GREATER_EQUAL 0)
    math(EXPR index "${index} + 1")
    list(GET ZYK_TEST_COSTS ${index} cost)
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
endfunction()

# zyk_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per library, registered with CTest. Every test runs with its
# home and XDG folders redirected into the build tree, so no test touches the real home.
function(zyk_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZYK_TEST_CODE_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main pthread)
  set(home ${CMAKE_BINARY_DIR}/testhome/${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;ZYK_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data"
    TIMEOUT 300)
  zyk_test_cost(${name})
endfunction()

# zyk_add_test_support(<name> SOURCES <files...> LIBS <targets...>)
# Support files that several test programs share, compiled once into an object library; a
# program that names <name> in its LIBS links these objects. Definitions the files read go on
# <name>, which is compiled with the test programs' GoogleTest settings.
function(zyk_add_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZYK_TEST_CODE_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} GTest::gtest)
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
  # The export check lets a module define these besides the standard module entries.
  set_property(TARGET ${name} PROPERTY ZYK_MODULE_ENTRIES ${ARG_EXPORTS})
  set(dir ${ZYK_PLUGIN_DIR})
  if(ARG_HWACCESS)
    set(dir ${ZYK_HWACCESS_DIR})
  endif()
  if(ARG_OUTPUT_DIR)
    set(dir ${ARG_OUTPUT_DIR})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${dir})
  # The plug-in scan refuses modules that group or others may write; taking that permission
  # away lets the program load its plug-ins from any build tree whatever the umask.
  if(NOT ARG_OUTPUT_DIR)
    add_custom_command(TARGET ${name} POST_BUILD COMMAND chmod go-w ${dir} $<TARGET_FILE:${name}> VERBATIM)
  endif()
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
  # The export check refuses a platform layer that exports anything these objects define.
  set_property(GLOBAL APPEND PROPERTY ZYK_CARRIED_OBJECT_LIBRARIES ${name}_objects)
endfunction()

# The "exported_symbols" test checks what every shared library and module of the build exports
# (cmake/checkexports.cmake states the rules), and a "<layer>_exported_signatures" test for each
# platform layer the signatures it exports (cmake/checksignatures.cmake). It is added once the whole tree is configured, and
# finds the libraries by walking every folder's targets, so a library added later is checked
# without anyone registering it. Shared libraries under platform/ are platform layers; every
# other shared library or module is a module.
function(zyk_collect_shared_libraries dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zyk_collect_shared_libraries(${subdir} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zyk_signature_check_command(<layer> <out>): the command that checks the signatures a platform
# layer exports (cmake/checksignatures.cmake). A layer whose C++ interface takes standard-library
# types sets its target property ZYK_STANDARD_PARAMETERS; the rest of the check holds for it too.
function(zyk_signature_check_command target out)
  get_target_property(standard ${target} ZYK_STANDARD_PARAMETERS)
  if(standard)
    set(standard ON)
  else()
    set(standard OFF)
  endif()
  set(${out} ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${target}>
    -DSTANDARD_PARAMETERS=${standard} -P ${ZYK_CMAKE_DIR}/checksignatures.cmake PARENT_SCOPE)
endfunction()

function(zyk_add_export_check)
  set(libraries "")
  zyk_collect_shared_libraries(${CMAKE_SOURCE_DIR} libraries)
  set(lines "")
  foreach(target IN LISTS libraries)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(entries ${target} ZYK_MODULE_ENTRIES)
    if(NOT entries)
      set(entries "")
    endif()
    string(FIND "${dir}/" "${ZYK_ROOT_DIR}/platform/" at)
    if(type STREQUAL "SHARED_LIBRARY" AND at EQUAL 0)
      set(kind layer)
      # Every platform layer's exported signatures: "<layer>_exported_signatures".
      zyk_signature_check_command(${target} command)
      add_test(NAME ${target}_exported_signatures COMMAND ${command})
    else()
      set(kind module)
    endif()
    list(JOIN entries "," entries)
    string(APPEND lines "${kind}|${target}|$<TARGET_FILE:${target}>|${entries}\n")
  endforeach()
  set(objects "")
  get_property(carried GLOBAL PROPERTY ZYK_CARRIED_OBJECT_LIBRARIES)
  foreach(library IN LISTS carried)
    string(APPEND objects "$<JOIN:$<TARGET_OBJECTS:${library}>,\n>\n")
  endforeach()
  set(out ${CMAKE_BINARY_DIR}/exportcheck)
  file(GENERATE OUTPUT ${out}/libraries.txt CONTENT "${lines}")
  file(GENERATE OUTPUT ${out}/carried-objects.txt CONTENT "${objects}")
  find_program(ZYK_CXXFILT c++filt)
  add_test(NAME exported_symbols
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DCXXFILT=${ZYK_CXXFILT}
      -DLIBRARIES=${out}/libraries.txt -DCARRIED_OBJECTS=${out}/carried-objects.txt
      -P ${ZYK_CMAKE_DIR}/checkexports.cmake)
endfunction()

if(ZYK_BUILD_TESTS)
  # Runs at the end of the including folder (the top level), after every add_subdirectory.
  cmake_language(DEFER CALL zyk_add_export_check)
endif()

# The "identifier_texts" test: every identifier written in its braced text form beside its
# declaration must declare those bytes (scripts/check-uids.py).
if(ZYK_BUILD_TESTS)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME identifier_texts
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-uids.py ${PROJECT_SOURCE_DIR})
    # Every include keeps to the README's table "Which layer may include which", and no two
    # folders include each other beyond the circles the README lists (scripts/check-layers.py);
    # the self test plants wrong includes into a copy of the sources and expects each named.
    add_test(NAME include_layers
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers.py ${PROJECT_SOURCE_DIR})
    add_test(NAME include_layers_selftest
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers-test.py ${PROJECT_SOURCE_DIR})
    # The program's area folders and the panel plug-in's levels include only downward
    # (scripts/check-levels.py names each upward include by its levels).
    add_test(NAME include_levels
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-levels.py ${PROJECT_SOURCE_DIR})
  endif()
endif()

# zyk_collect_targets(<dir> <out>): the targets of a folder and of every folder below it.
function(zyk_collect_targets dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  list(APPEND found ${targets})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zyk_collect_targets(${subdir} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A compile definition that names a file of the clone or of its build tree (test data, a plug-in
# or helper program a test starts, a folder for pictures) would differ between clones in
# different folders, and ccache's base folder rewrites only the compiler's path arguments, not
# definitions: every source of such a target would miss the cache in a clone elsewhere. Such a
# definition is written instead as ZYK_BUILD_PATH("<path from the build tree's root>"), the same
# text in every clone whose build tree sits at the same place in it (CI's does), and the program
# resolves it from its own file when it first asks (cmake/buildpath.h, force-included into the
# target's sources). Runs once every folder is configured, on the targets' definitions and on
# their sources' own.

# zyk_build_path_definition(<definition> <out>): the definition written through ZYK_BUILD_PATH
# when it names a file of the source or build tree, or unchanged.
function(zyk_build_path_definition definition out)
  set(${out} "${definition}" PARENT_SCOPE)
  if(NOT definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"(.*)\"$")
    return()
  endif()
  set(macro ${CMAKE_MATCH_1})
  set(value "${CMAKE_MATCH_2}")
  if(value MATCHES "^\\$<TARGET_FILE:[^>]+>$")
    set(relative "$<PATH:RELATIVE_PATH,${value},${CMAKE_BINARY_DIR}>")
  else()
    # Only a path in the clone or its build tree: a system path is the same in every clone.
    string(FIND "${value}/" "${ZYK_ROOT_DIR}/" in_root)
    string(FIND "${value}/" "${CMAKE_BINARY_DIR}/" in_build)
    if(NOT in_root EQUAL 0 AND NOT in_build EQUAL 0)
      return()
    endif()
    file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${value})
  endif()
  set(${out} "${macro}=ZYK_BUILD_PATH(\"${relative}\")" PARENT_SCOPE)
endfunction()

function(zyk_relative_path_definitions)
  set(targets "")
  zyk_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    set(rewritten FALSE)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(definitions)
      set(written "")
      foreach(definition IN LISTS definitions)
        zyk_build_path_definition("${definition}" result)
        if(NOT result STREQUAL definition)
          set(rewritten TRUE)
        endif()
        list(APPEND written "${result}")
      endforeach()
      set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${written}")
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      get_property(own SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY COMPILE_DEFINITIONS)
      if(NOT own)
        continue()
      endif()
      set(written "")
      set(changed FALSE)
      foreach(definition IN LISTS own)
        zyk_build_path_definition("${definition}" result)
        if(NOT result STREQUAL definition)
          set(changed TRUE)
        endif()
        list(APPEND written "${result}")
      endforeach()
      if(changed)
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY COMPILE_DEFINITIONS "${written}")
        set(rewritten TRUE)
      endif()
    endforeach()
    if(rewritten)
      # Found through the root's include folder: no path of the clone on the command line.
      target_compile_options(${target} PRIVATE -include cmake/buildpath.h)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL zyk_relative_path_definitions)

# Unity builds: a target's sources compile in batches of up to ZYK_UNITY_BATCH_SIZE files, each
# batch one translation unit, so the headers they share are read once a batch instead of once a
# file (most of a file's compile time here). cmake/unitybatches.py chooses the batches so that no
# file sees what another file of its batch declares: only files with the same file-scope
# using-directives share one, and no two files declaring one name at file scope. Files with
# definitions or options of their own compile alone, and so does a file marked
# SKIP_UNITY_BUILD_INCLUSION in its folder. A target opts out with
# set_target_properties(<target> PROPERTIES UNITY_BUILD OFF); ZYK_UNITY_BUILD=OFF turns batches
# off for the whole build. The batches are written by the script rather than by CMake's own
# unity builds, whose files include each source by its full path: a clone in another folder
# would then compile every batch again instead of finding it in ccache.
option(ZYK_UNITY_BUILD "Compile each target's sources in batches (unity builds)" ON)
set(ZYK_UNITY_BATCH_SIZE 12 CACHE STRING "Source files per unity batch at most")

# zyk_unity_batch(<target> <batch source> <files...>): <target> compiles the batch in place of
# the files it includes.
function(zyk_unity_batch target batch)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "^\\$<")
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      if(path IN_LIST ARGN)
        continue()
      endif()
    endif()
    list(APPEND kept "${source}")
  endforeach()
  list(APPEND kept ${batch})
  set_property(TARGET ${target} PROPERTY SOURCES "${kept}")
endfunction()

function(zyk_assign_unity_batches)
  if(NOT ZYK_UNITY_BUILD)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter)
  if(NOT Python3_Interpreter_FOUND)
    message(STATUS "No python3: every source compiles alone")
    return()
  endif()
  set(targets "")
  zyk_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(list "")
  set(batchable "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_property(chosen TARGET ${target} PROPERTY UNITY_BUILD SET)
    if(chosen)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    get_target_property(sources ${target} SOURCES)
    set(count 0)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      get_property(skip SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION)
      get_property(own_definitions SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY COMPILE_DEFINITIONS)
      get_property(own_options SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY COMPILE_OPTIONS)
      if(skip OR own_definitions OR own_options)
        continue()
      endif()
      string(APPEND list "${target}\t${binary_dir}\t${path}\n")
      math(EXPR count "${count} + 1")
    endforeach()
    if(count GREATER 1)
      list(APPEND batchable ${target})
    endif()
  endforeach()
  set(input ${CMAKE_BINARY_DIR}/unitybatches/sources.txt)
  set(output ${CMAKE_BINARY_DIR}/unitybatches/batches.cmake)
  file(WRITE ${input} "${list}")
  # The same sources give the same batches in every build, so ccache finds them again.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONHASHSEED=0
    ${Python3_EXECUTABLE} ${ZYK_CMAKE_DIR}/unitybatches.py ${ZYK_ROOT_DIR}
    ${ZYK_UNITY_BATCH_SIZE} ${input} ${output} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/unitybatches.py failed")
  endif()
  include(${output})
  foreach(target IN LISTS batchable)
    # g++ takes a batch's sources for headers and warns of every test fixture from an anonymous
    # namespace that a test derives from, as it would in a header.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endforeach()
  # The batches are chosen when the build is configured: a source edited to declare a name that
  # another file of its batch declares fails to compile (or, as an overload, joins the other's)
  # until the build is configured again, as CI does from a fresh clone.
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZYK_CMAKE_DIR}/unitybatches.py)
endfunction()
cmake_language(DEFER CALL zyk_assign_unity_batches)
