# What every libFuzzer project under fuzz/ shares; each includes it right after project(), and so
# does fuzz/CMakeLists.txt, which builds them all in one tree (scripts/build-fuzz.sh, with clang).
# Everything it builds is instrumented (AddressSanitizer, UndefinedBehaviorSanitizer and the
# fuzzer's coverage); only the fuzz targets link the fuzzer's main.
cmake_minimum_required(VERSION 3.25)

get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
# The libraries include by path from the repository root (a project() call in a folder of the
# tree of all projects sets it anew, so this comes before the guard).
set(PROJECT_SOURCE_DIR ${root})
# In the tree of all projects, the first inclusion sets up everything for the projects below it.
include_guard(GLOBAL)
list(APPEND CMAKE_MODULE_PATH ${root}/cmake)
include(ZykOptions)
include(ZykTargets)
set(ZYK_BUILD_TESTS OFF)

add_compile_options(-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
                    -fsanitize=fuzzer-no-link)
add_link_options(-fsanitize=address,undefined)

# Of the framework core, what its readers and values reach: objects, classes, strings,
# variants, attributes and their archives, URLs, messages. Projects list what they add.
set(core ${root}/framework/core)
set(ZYK_FUZZ_CORE_SOURCES
  ${core}/archives/archive.cpp ${core}/archives/xmlarchive.cpp ${core}/archives/jsonarchive.cpp ${core}/archives/flatattributes.cpp ${core}/archives/xmlparserclient.cpp
  ${core}/archives/recentnames.cpp ${core}/archives/attributeentries.cpp
  ${core}/archives/storage.cpp ${core}/archives/attribute.cpp ${core}/archives/attributes.cpp ${core}/archives/attributequeue.cpp
  ${core}/archives/attributeaccessor.cpp ${core}/archives/persistentattributes.cpp ${core}/containers/association.cpp
  ${core}/text/stringdictionary.cpp ${core}/objects/object.cpp ${core}/objects/unknown.cpp ${core}/objects/metaclass.cpp
  ${core}/objects/metaclassregistry.cpp ${core}/objects/kernel.cpp ${core}/objects/debug.cpp  
   ${core}/containers/memorystream.cpp ${core}/containers/container.cpp ${core}/containers/objectarray.cpp
  ${core}/containers/iterator.cpp ${core}/files/url.cpp ${core}/files/urlwithtitle.cpp ${core}/files/nativeurl.cpp ${core}/files/urltextcoder.cpp ${core}/files/urlquery.cpp ${core}/files/filetype.cpp ${core}/messaging/message.cpp
)

# zyk_fuzz_add_folders(<folder>...): builds the repository's library folders (platform/base,
# platform/zyktext, framework/core/portable, ...) inside this build; a folder already added (by
# another project in the tree of all projects) is left as it is.
macro(zyk_fuzz_add_folders)
  foreach(folder ${ARGN})
    get_property(zyk_fuzz_added GLOBAL PROPERTY ZYK_FUZZ_FOLDERS)
    if(folder IN_LIST zyk_fuzz_added)
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY ZYK_FUZZ_FOLDERS ${folder})
    add_subdirectory(${root}/${folder} ${CMAKE_BINARY_DIR}/libraries/${folder})
    # clang instantiates other standard templates than g++ does: each platform layer's exported
    # signatures are checked here too, in every build once it is linked (CTest checks the g++
    # builds).
    set(zyk_fuzz_layers "")
    if(folder MATCHES "^platform/")
      zyk_collect_shared_libraries(${root}/${folder} zyk_fuzz_layers)
    endif()
    foreach(layer IN LISTS zyk_fuzz_layers)
      get_target_property(zyk_fuzz_layer_type ${layer} TYPE)
      if(zyk_fuzz_layer_type STREQUAL "SHARED_LIBRARY")
        zyk_signature_check_command(${layer} zyk_fuzz_check)
        add_custom_target(${layer}_exported_signatures ALL COMMAND ${zyk_fuzz_check} VERBATIM)
        add_dependencies(${layer}_exported_signatures ${layer})
      endif()
    endforeach()
  endforeach()
  # The layers' shared libraries refuse undefined symbols, but their coverage hooks are defined
  # by the fuzzer's runtime in the executable that loads them.
  foreach(layer zyktext zyksystem)
    if(TARGET ${layer})
      target_link_options(${layer} PRIVATE -Wl,-z,undefs)
    endif()
  endforeach()
  if(TARGET zyktext)
    # Debian's RapidJSON 1.1 offsets a null pointer when its empty stack first grows
    # (internal/stack.h), which clang's pointer-overflow check reports for every document, and
    # when it reads a zero with many digits or a large exponent at full precision ("-0e150",
    # internal/diyfp.h) it passes zero to clz and overflows an int (g++'s checks catch that
    # too). Those checks stay off in the text library's JSON sources only, so the fuzzers go
    # past them.
    set_source_files_properties(${root}/platform/zyktext/jsonparser.cpp ${root}/platform/zyktext/jsonwriter.cpp
      TARGET_DIRECTORY zyktext PROPERTIES
      COMPILE_OPTIONS "-fno-sanitize=pointer-overflow,builtin,signed-integer-overflow")
  endif()
  if(TARGET zyksystem)
    # The framework's warnings about what it refused go to the debug output, which a debug build
    # always writes: a fuzz program would print one for every input it turns away. The fuzz
    # programs keep it off as a release build does; ZYK_DEBUG_OUTPUT=1 shows it again.
    set_source_files_properties(${root}/platform/zyksystem/debugoutput.cpp TARGET_DIRECTORY zyksystem
      PROPERTIES COMPILE_DEFINITIONS NDEBUG)
  endif()
endmacro()

# The project's LeakSanitizer suppressions (the drawing stack's process-wide caches) built into
# every fuzz program, so a run by hand needs no LSAN_OPTIONS: scripts/lsan.supp's entries as
# the sanitizer's default suppressions.
file(STRINGS ${root}/scripts/lsan.supp zyk_fuzz_lsan_lines REGEX "^leak:")
list(JOIN zyk_fuzz_lsan_lines "\\n" zyk_fuzz_lsan_text)
set(ZYK_FUZZ_LSAN_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/lsan_suppressions.cpp)
file(CONFIGURE OUTPUT ${ZYK_FUZZ_LSAN_SOURCE} CONTENT
  "// Generated from scripts/lsan.supp by fuzz/FuzzProject.cmake.\nextern \"C\" const char* __lsan_default_suppressions()\n{\n    return \"${zyk_fuzz_lsan_text}\\n\";\n}\n")

# zyk_add_fuzz_target(<name> SOURCES <files...> LIBS <targets...>): a libFuzzer program.
function(zyk_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ZYK_FUZZ_LSAN_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
