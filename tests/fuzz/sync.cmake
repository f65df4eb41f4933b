# The readers of a sync's outside files: HXCARD.UID and the .vcf files of a vdir.
hx_fuzzer(fuzz_sync_readers SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_readers_fuzz.cpp LIBS exchange)
