# The link's receive path: arbitrary line bytes through the receive state machine, the
# frame check and the exchange, on a scripted line. The emulator's framing checks CRCs.
kvel3_fuzzer(fuzz_link_receive SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_receive.cpp LIBS kvel3_ktprot kvel3emu)
target_include_directories(fuzz_link_receive PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
