# HXCARD.DBS reader, path-file reader, and the settings file with hxcard's
# start-up over it. That one reads the data files of a program directory when it
# runs: build-fuzz/bin (cmake --build build-fuzz --target hx_data), else build/bin
# of the Release build, or the one HX_FUZZ_PROGRAM_DIR names.
hx_fuzzer(fuzz_dbs_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbs_reader_fuzz.cpp LIBS cards)
hx_fuzzer(fuzz_path_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_file_fuzz.cpp LIBS hx_core)
hx_fuzzer(fuzz_settings_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_file_fuzz.cpp LIBS addressbook)
target_compile_definitions(fuzz_settings_file PRIVATE HX_PROGRAM_DIR="${HX_PROGRAM_DIR}"
                                                      HX_RELEASE_PROGRAM_DIR="${CMAKE_SOURCE_DIR}/build/bin")
