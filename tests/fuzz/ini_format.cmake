kvel3_fuzzer(fuzz_ini_format SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_format.cpp LIBS movra_config)
