# vCard and CSV files as they come in: the readers, the conversion into cards,
# and the writers reading back what they wrote.
hx_fuzzer(fuzz_vcard_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/vcard_reader_fuzz.cpp LIBS exchange)
hx_fuzzer(fuzz_csv_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/csv_reader_fuzz.cpp LIBS exchange)
