hx_fuzzer(fuzz_dict_hxpygbk SOURCES ${CMAKE_CURRENT_LIST_DIR}/dict_hxpygbk_fuzz.cpp LIBS hx_dict)
