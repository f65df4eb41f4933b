# Compiler settings shared by every target of the project.

set(HX_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
                -Woverloaded-virtual -Wnull-dereference -Wformat=2)

if(HX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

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
