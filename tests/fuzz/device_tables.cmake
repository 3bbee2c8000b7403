# The device's name table and structure description through the configuration decoder.
kvel3_fuzzer(fuzz_device_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_tables.cpp LIBS kvel3_tree)
