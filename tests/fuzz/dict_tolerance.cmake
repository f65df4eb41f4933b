hx_fuzzer(fuzz_dict_tolerance SOURCES ${CMAKE_CURRENT_LIST_DIR}/dict_tolerance_fuzz.cpp LIBS hx_dict)
