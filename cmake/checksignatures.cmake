# Checks the signatures of what one platform layer exports, by the demangled names of its defined
# dynamic symbols:
#   cmake -DNM=<nm> -DLIBRARY=<path> [-DSTANDARD_PARAMETERS=ON] -P checksignatures.cmake
#
# Why: an export map whose pattern matched demangled names ("Zyk::*") also took instantiations
# of the standard library's templates whose demangled form begins with a return type of the
# layer ("Zyk::String* std::__do_uninit_copy<...>(...)"); an exported instantiation binds every
# module's copy of that template to the layer's. Each compiler instantiates other templates, so
# the g++ and the clang builds both run this check.
#
# The rules:
# - every layer: no exported symbol is the standard library's, whatever its demangled form
#   begins with: the name before the parameter list (all of it for data, vtables and type
#   information) names nothing of "std::";
# - a layer whose interface takes its own types, byte buffers and pointer-and-length pairs
#   (every layer unless STANDARD_PARAMETERS is set): no exported function names a
#   standard-library type in its parameters either.

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} -D --defined-only --demangle "${LIBRARY}"
  OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${error}")
endif()

# The lines are "<address> <type> <name>"; ";" would split a CMake list, and no name has one.
string(REPLACE ";" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(problems "")
set(checked 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  math(EXPR checked "${checked} + 1")
  string(FIND "${name}" "(" open)
  if(open EQUAL -1)
    set(own "${name}")
  else()
    string(SUBSTRING "${name}" 0 ${open} own)
  endif()
  if(own MATCHES "std::")
    list(APPEND problems "  ${name}  (the standard library's)")
  elseif(NOT STANDARD_PARAMETERS AND name MATCHES "std::")
    list(APPEND problems "  ${name}  (takes a standard-library type)")
  endif()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()
if(problems)
  list(LENGTH problems count)
  list(JOIN problems "\n" listing)
  message(FATAL_ERROR "${LIBRARY} exports ${count} signatures it must not:\n${listing}")
endif()
message(STATUS "${LIBRARY}: ${checked} exported symbols, signatures right")
