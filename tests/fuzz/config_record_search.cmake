# The marker search over arbitrary executables.
hx_fuzzer(fuzz_config_record_search
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_record_search_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/config/record_search.cpp)
target_include_directories(fuzz_config_record_search PRIVATE ${CMAKE_SOURCE_DIR})
