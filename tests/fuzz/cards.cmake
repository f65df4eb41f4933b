# HXCARD.DBS reader, path-file reader and settings loader.
hx_fuzzer(fuzz_dbs_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbs_reader_fuzz.cpp LIBS card_store)
hx_fuzzer(fuzz_path_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_file_fuzz.cpp LIBS hx_core)
hx_fuzzer(fuzz_settings_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_file_fuzz.cpp LIBS hx_core)
