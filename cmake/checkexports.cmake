# Checks the dynamic symbols that each shared library and module of the build defines.
#   cmake -DNM=<nm> [-DCXXFILT=<c++filt>] -DLIBRARIES=<file> -DCARRIED_OBJECTS=<file> -P checkexports.cmake
# LIBRARIES holds one line per library: kind|target|path|extra module entries (comma-separated).
# CARRIED_OBJECTS holds the object files of the libraries that each module carries a copy of.
#
# Why: a module loaded with RTLD_LOCAL keeps its copy of the framework private only if nothing of
# that copy is exported, and the dynamic linker binds every exported weak or GNU-unique symbol
# (standard-library template instantiations, their typeinfo and static members) to the first
# definition in the process, so two modules that each carry a copy end up sharing one.
#
# The rules, by the symbol's mangled name:
# - every library: no GNU-unique symbol (nm type 'u');
# - a platform layer: at least one symbol (its API), nothing whose outermost scope is one of
#   std, __gnu_cxx, __gnu_debug, __cxxabiv1, boost or juce (typeinfo, vtables, guard variables,
#   thunks and function-local statics included), and nothing that the carried libraries' objects
#   define (a framework class inside a layer);
# - a module: its entries (ZykGetClassFactory, CoreGetClassInfoBundle, GetSonalyxFactory and
#   those its plug-in helper names) and nothing else, at least one of them.
# Every library may define what the toolchain adds (_init, _fini, _edata, _end, __bss_start) and
# its version nodes (nm type 'A').

cmake_minimum_required(VERSION 3.25)

set(module_entries ZykGetClassFactory CoreGetClassInfoBundle GetSonalyxFactory)
set(toolchain_symbols _init _fini _edata _end __bss_start __bss_start__ _bss_end__ __end__)
set(foreign_scopes std __gnu_cxx __gnu_debug __cxxabiv1 boost juce)

# The outermost scope of a mangled name: "std" for the standard library's abbreviations, the
# first source name otherwise (a namespace, a class or a free function's own name), "" for a
# C name or an operator.
function(outer_scope symbol out)
  set(${out} "" PARENT_SCOPE)
  if(NOT symbol MATCHES "^_Z")
    return()
  endif()
  string(SUBSTRING "${symbol}" 2 -1 rest)
  while(TRUE)
    if(rest MATCHES "^(T[VTISHW]|GV|GR|GTt|L|Z)(.*)$")
      # vtable, VTT, typeinfo (name), TLS wrappers, guard variable, reference temporary,
      # transaction clone, internal linkage, function-local entity: the name that follows.
      set(rest "${CMAKE_MATCH_2}")
    elseif(rest MATCHES "^Tc(h-?n?[0-9]+_|vn?[0-9]+_n?[0-9]+_)(h-?n?[0-9]+_|vn?[0-9]+_n?[0-9]+_)(.*)$")
      set(rest "${CMAKE_MATCH_3}")
    elseif(rest MATCHES "^T(hn?[0-9]+_|vn?[0-9]+_n?[0-9]+_)(.*)$")
      set(rest "${CMAKE_MATCH_2}")
    elseif(rest MATCHES "^N[rVK]*[RO]?(.*)$")
      set(rest "${CMAKE_MATCH_1}")
    else()
      break()
    endif()
  endwhile()
  if(rest MATCHES "^S[tabsiod]")
    set(${out} std PARENT_SCOPE)
  elseif(rest MATCHES "^([0-9]+)(.*)$")
    string(SUBSTRING "${CMAKE_MATCH_2}" 0 ${CMAKE_MATCH_1} name)
    set(${out} "${name}" PARENT_SCOPE)
  endif()
endfunction()

# Lines "type name" of the defined dynamic symbols, the version suffix removed.
function(read_symbols path out)
  execute_process(COMMAND ${NM} -D --defined-only -p "${path}"
    OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${path}: ${error}")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(symbols "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^@ ]+)")
      list(APPEND symbols "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

function(demangle symbol out)
  set(${out} "${symbol}" PARENT_SCOPE)
  if(CXXFILT)
    execute_process(COMMAND ${CXXFILT} "${symbol}" OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(text)
      set(${out} "${text}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Strong definitions in the carried libraries' objects, as one text "\n<name>\n<name>...\n".
file(STRINGS "${CARRIED_OBJECTS}" objects)
set(carried "\n")
if(objects)
  get_filename_component(folder "${CARRIED_OBJECTS}" DIRECTORY)
  set(response "${folder}/carried-objects.rsp")
  list(JOIN objects "\"\n\"" response_text)
  file(WRITE "${response}" "\"${response_text}\"\n")
  execute_process(COMMAND ${NM} --defined-only -p "@${response}"
    OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE result)
  file(REMOVE "${response}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on the carried objects: ${error}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ [TDBRG] [^\n]+" definitions "${text}")
  foreach(definition IN LISTS definitions)
    string(REGEX REPLACE "^[0-9a-fA-F]+ . " "" name "${definition}")
    string(APPEND carried "${name}\n")
  endforeach()
endif()

file(STRINGS "${LIBRARIES}" libraries)
set(failures 0)
foreach(entry IN LISTS libraries)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 kind)
  list(GET fields 1 target)
  list(GET fields 2 path)
  list(LENGTH fields count)
  set(allowed ${module_entries})
  if(count GREATER 3)
    list(GET fields 3 extra)
    string(REPLACE "," ";" extra "${extra}")
    list(APPEND allowed ${extra})
  endif()

  if(NOT EXISTS "${path}")
    message(SEND_ERROR "${target}: ${path} is not built; build every target before this test")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()

  read_symbols("${path}" symbols)
  set(problems "")
  set(own 0)
  foreach(line IN LISTS symbols)
    string(SUBSTRING "${line}" 0 1 type)
    string(SUBSTRING "${line}" 2 -1 name)
    if(type STREQUAL "A" OR name IN_LIST toolchain_symbols)
      continue()
    endif()
    set(reason "")
    if(type STREQUAL "u")
      set(reason "GNU-unique: binds across modules")
    elseif(kind STREQUAL "module")
      if(name IN_LIST allowed)
        math(EXPR own "${own} + 1")
      else()
        set(reason "not a module entry")
      endif()
    else()
      outer_scope("${name}" scope)
      string(FIND "${carried}" "\n${name}\n" framework)
      if(scope IN_LIST foreign_scopes)
        set(reason "from ${scope}")
      elseif(NOT framework EQUAL -1)
        set(reason "defined by a carried framework library")
      else()
        math(EXPR own "${own} + 1")
      endif()
    endif()
    if(reason)
      demangle("${name}" readable)
      list(APPEND problems "  ${type} ${readable}  (${reason})")
    endif()
  endforeach()

  if(own EQUAL 0)
    if(kind STREQUAL "module")
      list(APPEND problems "  defines none of its entries (${allowed})")
    else()
      list(APPEND problems "  defines no API of its own")
    endif()
  endif()
  if(problems)
    list(JOIN problems "\n" text)
    message(SEND_ERROR "${target} (${kind}, ${path}) exports what it must not:\n${text}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${target} (${kind}): ${own} symbols, all its own")
  endif()
endforeach()

list(LENGTH libraries total)
if(total EQUAL 0)
  message(FATAL_ERROR "no shared library or module to check")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${total} libraries export symbols they must not")
endif()
