# kw_ocr.exe: the system services on Win32, libmodbus as a DLL built from
# Debian's source package (tools/libmodbus-mingw.sh), CLI11 from Debian's headers.
include(${CMAKE_CURRENT_LIST_DIR}/layer.cmake)
# The console terminal is the program's alone.
add_library(kw_system STATIC
  ${CMAKE_CURRENT_LIST_DIR}/win_terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_cells.cpp)
target_link_libraries(kw_system PUBLIC kw_os kw_core)
target_compile_definitions(kw_system PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_include_directories(kw_system PUBLIC ${PROJECT_SOURCE_DIR})
add_link_options(-static)

# Built once per triple beside the build folders, so that a fresh build folder does not build it again.
set(KW_LIBMODBUS_DIR "${CMAKE_BINARY_DIR}/../libmodbus-${KW_MINGW_TRIPLE}" CACHE PATH "libmodbus for this triple")
get_filename_component(KW_LIBMODBUS_DIR "${KW_LIBMODBUS_DIR}" ABSOLUTE)
if(NOT EXISTS "${KW_LIBMODBUS_DIR}/bin/libmodbus-5.dll")
  message(STATUS "Building libmodbus for ${KW_MINGW_TRIPLE} into ${KW_LIBMODBUS_DIR}")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/libmodbus-mingw.sh ${KW_MINGW_TRIPLE} ${KW_LIBMODBUS_DIR}
                  RESULT_VARIABLE KW_LIBMODBUS_RESULT)
  if(NOT KW_LIBMODBUS_RESULT EQUAL 0)
    message(FATAL_ERROR "libmodbus for ${KW_MINGW_TRIPLE} could not be built")
  endif()
endif()
add_library(kw_libmodbus SHARED IMPORTED GLOBAL)
set_target_properties(kw_libmodbus PROPERTIES
  IMPORTED_LOCATION "${KW_LIBMODBUS_DIR}/bin/libmodbus-5.dll"
  IMPORTED_IMPLIB "${KW_LIBMODBUS_DIR}/lib/libmodbus.dll.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KW_LIBMODBUS_DIR}/include")

# Only CLI11 of the system's headers: the rest of /usr/include is Linux's.
set(KW_CLI11_DIR "${CMAKE_BINARY_DIR}/cli11-include")
file(MAKE_DIRECTORY "${KW_CLI11_DIR}")
file(CREATE_LINK /usr/include/CLI "${KW_CLI11_DIR}/CLI" SYMBOLIC)
