# Parameters of the tool service's fit and picture: first byte picks the document, the rest
# is the parameter text.
kvel3_fuzzer(fuzz_tool_parameters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tool_parameters.cpp
    ${PROJECT_SOURCE_DIR}/kvel3host/measure/ToolDocuments.cpp ${PROJECT_SOURCE_DIR}/kvel3host/ParameterParts.cpp
  LIBS movra_xml movra_math Boost::headers)
target_include_directories(fuzz_tool_parameters PRIVATE ${PROJECT_SOURCE_DIR}/kvel3host
  ${PROJECT_SOURCE_DIR}/kvel3host/measure ${PROJECT_SOURCE_DIR}/web)
