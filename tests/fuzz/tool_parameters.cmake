# Parameters of the tool service's fit and picture: first byte picks the document, the rest
# is the parameter text.
kvel3_fuzzer(fuzz_tool_parameters SOURCES ${CMAKE_CURRENT_LIST_DIR}/tool_parameters.cpp LIBS kvel3_measure)
