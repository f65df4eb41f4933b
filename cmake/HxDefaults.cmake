# Compiler settings shared by every target of the project.

set(HX_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
                -Woverloaded-virtual -Wformat=2)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND HX_WARNINGS -Wno-restrict)  # GCC 12 reports false overlaps inside <string> at -O2
endif()

if(HX_FUZZ)
  # Coverage for libFuzzer in every library; the fuzz targets link the runtime.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(HX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every program answers --version with the project's version.
add_compile_definitions(HX_VERSION="${PROJECT_VERSION}")

# hx_target(TARGET) gives a project target its warnings and the text encoding of
# its literals: sources are UTF-8, narrow string literals become GB2312 bytes.
# clang (used only for the fuzz build) cannot convert literals; fuzzed readers
# do not depend on literal text.
function(hx_target target)
  target_compile_options(${target} PRIVATE ${HX_WARNINGS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GB2312)
  endif()
endfunction()

# hx_conversion_warnings(TARGET): for code that handles bytes and words.
function(hx_conversion_warnings target)
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
endfunction()

# hx_library(NAME [DEPS targets...]): the library of the current folder, made of
# every .cpp in it. Headers are included by their path from the project root
# ("runtime/core/x.h").
function(hx_library name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  hx_target(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

# Programs for developers (benchmarks, demos) build into their own folder,
# build/dev, away from the programs and data files of the program directory,
# and are never installed. Called once after every folder has joined the
# build: each executable named bench_* or *demo, in any folder, goes there,
# so a new benchmark needs no rule of its own. Those that need the data files
# take them from HX_PROGRAM_DIR.
set(HX_DEV_DIR ${CMAKE_BINARY_DIR}/dev)
function(hx_developer_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" AND t MATCHES "^bench_|demo$")
      set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${HX_DEV_DIR})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    hx_developer_programs(${d})
  endforeach()
endfunction()
