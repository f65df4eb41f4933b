hx_fuzzer(fuzz_dict_korinpy SOURCES ${CMAKE_CURRENT_LIST_DIR}/dict_korinpy_fuzz.cpp LIBS hx_dict)
