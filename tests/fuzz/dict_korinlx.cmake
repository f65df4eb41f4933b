hx_fuzzer(fuzz_dict_korinlx SOURCES ${CMAKE_CURRENT_LIST_DIR}/dict_korinlx_fuzz.cpp LIBS hx_dict)
