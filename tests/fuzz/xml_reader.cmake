kvel3_fuzzer(fuzz_xml_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_reader.cpp LIBS movra_xml)
