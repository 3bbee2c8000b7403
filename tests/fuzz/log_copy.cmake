# Log files through the copy specialised for the recorder's layout and through the general
# copy: both must write the same bytes.
kvel3_fuzzer(fuzz_log_copy SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_copy.cpp LIBS kvel3_documents)
