# The device's name table and structure description through the configuration decoder.
kvel3_fuzzer(fuzz_device_tables
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_tables.cpp
    ${PROJECT_SOURCE_DIR}/kvel3host/ConfigurationDecoder.cpp ${PROJECT_SOURCE_DIR}/kvel3host/Bank.cpp
    ${PROJECT_SOURCE_DIR}/kvel3host/FolderEntry.cpp ${PROJECT_SOURCE_DIR}/kvel3host/Folder.cpp
    ${PROJECT_SOURCE_DIR}/kvel3host/Data.cpp
  LIBS kvel3link movra_xml)
