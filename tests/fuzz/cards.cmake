# HXCARD.DBS reader, path-file reader, and the settings file with hxcard's
# start-up over it (which needs the data files in the program directory).
hx_fuzzer(fuzz_dbs_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbs_reader_fuzz.cpp LIBS addressbook)
hx_fuzzer(fuzz_path_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_file_fuzz.cpp LIBS hx_core)
hx_fuzzer(fuzz_settings_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_file_fuzz.cpp LIBS addressbook)
target_compile_definitions(fuzz_settings_file PRIVATE HX_PROGRAM_DIR="${HX_PROGRAM_DIR}")
add_dependencies(fuzz_settings_file hx_data)
