# Printer driver files and the command formatter.
hx_fuzzer(fuzz_driver_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/driver_file_fuzz.cpp LIBS hx_print)
