# The Chinese font files (16-dot with the cache, 24-dot through the print
# engine's fetch) and their GBK extensions.
hx_fuzzer(fuzz_font_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_files_fuzz.cpp LIBS hx_print hx_ime)
