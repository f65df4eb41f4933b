hx_fuzzer(fuzz_dict_hxwords SOURCES ${CMAKE_CURRENT_LIST_DIR}/dict_hxwords_fuzz.cpp LIBS hx_dict)
