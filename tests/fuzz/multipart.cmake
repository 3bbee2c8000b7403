# Upload bodies through the multipart parser: first line the Content-Type, the rest the body.
kvel3_fuzzer(fuzz_multipart SOURCES ${CMAKE_CURRENT_LIST_DIR}/multipart.cpp LIBS kvel3_measure)
