# Printer streams through the renderer and the PDF writer.
hx_fuzzer(fuzz_printrender SOURCES ${CMAKE_CURRENT_LIST_DIR}/printrender_fuzz.cpp LIBS hx_printrender)
