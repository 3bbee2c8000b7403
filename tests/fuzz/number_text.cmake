# The quick reading of plain decimal numbers against strtod, bit for bit.
kvel3_fuzzer(fuzz_number_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp LIBS recsheet_core)
