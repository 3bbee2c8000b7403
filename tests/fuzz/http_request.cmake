kvel3_fuzzer(fuzz_http_request SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_request_fuzz.cpp LIBS web)
