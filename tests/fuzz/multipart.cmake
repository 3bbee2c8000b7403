# Upload bodies through the multipart parser: first line the Content-Type, the rest the body.
kvel3_fuzzer(fuzz_multipart
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/multipart.cpp
    ${PROJECT_SOURCE_DIR}/kvel3host/Multipart.cpp ${PROJECT_SOURCE_DIR}/kvel3host/ParameterParts.cpp
  LIBS web Boost::headers)
target_include_directories(fuzz_multipart PRIVATE ${PROJECT_SOURCE_DIR}/kvel3host)
