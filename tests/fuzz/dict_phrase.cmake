hx_fuzzer(fuzz_dict_phrase SOURCES ${CMAKE_CURRENT_LIST_DIR}/dict_phrase_fuzz.cpp LIBS hx_dict)
