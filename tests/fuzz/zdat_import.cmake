# zdat documents through the converter's import, with the session's invariants checked.
kvel3_fuzzer(fuzz_zdat_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/zdat_import.cpp LIBS recsheet_core)
