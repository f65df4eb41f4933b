hx_fuzzer(fuzz_dict_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/dict_table_fuzz.cpp LIBS hx_dict)
