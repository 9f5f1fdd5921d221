# Project-wide compiler settings. Everything builds position-independent and with hidden
# visibility so that each module keeps its own private copy of the framework.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Curves and formatters are a numeric contract with the mixer: no contraction, no fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

# JUCE's core names the time of its build (__DATE__, __TIME__), so ccache would compile it afresh
# in every build folder (a minute and a half of one core, twice in CI). Our code names neither;
# the one cost is that JUCE's compilation date is that of the cached object.
find_program(ZYK_CCACHE ccache)
if(ZYK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(ZYK_CCACHE_SLOPPINESS time_macros)
  if(DEFINED ENV{CCACHE_SLOPPINESS})
    set(ZYK_CCACHE_SLOPPINESS "$ENV{CCACHE_SLOPPINESS},time_macros")
  endif()
  find_program(ZYK_ENV env REQUIRED)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZYK_ENV} CCACHE_SLOPPINESS=${ZYK_CCACHE_SLOPPINESS} ${ZYK_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZYK_ENV} CCACHE_SLOPPINESS=${ZYK_CCACHE_SLOPPINESS} ${ZYK_CCACHE})
endif()

# ThreadSanitizer builds the threaded test programs in a folder of their own; its runtime cannot
# share a process with AddressSanitizer's.
option(ZYK_TSAN "Build with ThreadSanitizer" OFF)
if(ZYK_SANITIZE AND ZYK_TSAN)
  message(FATAL_ERROR "ZYK_SANITIZE and ZYK_TSAN exclude each other: use one build folder for each")
endif()

if(ZYK_SANITIZE)
  set(ZYK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(ZYK_TSAN)
  set(ZYK_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(ZYK_SANITIZER_FLAGS)
  add_compile_options(${ZYK_SANITIZER_FLAGS})
  add_link_options(${ZYK_SANITIZER_FLAGS})
endif()

# Plug-ins are placed where the program looks for them inside the build tree.
set(ZYK_PLUGIN_DIR ${CMAKE_BINARY_DIR}/Plugins)
set(ZYK_HWACCESS_DIR ${CMAKE_BINARY_DIR}/hwaccess)
