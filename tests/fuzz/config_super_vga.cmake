# The SUPER.VGA chip-set lines.
hx_fuzzer(fuzz_config_super_vga
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_super_vga_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/config/super_vga.cpp)
target_include_directories(fuzz_config_super_vga PRIVATE ${CMAKE_SOURCE_DIR})
