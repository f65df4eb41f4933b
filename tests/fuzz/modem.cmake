# The Hayes modem's command parser.
hx_fuzzer(fuzz_modem SOURCES ${CMAKE_CURRENT_LIST_DIR}/modem_fuzz.cpp LIBS platform)
