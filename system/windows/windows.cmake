# kw_ocr.exe: the system services on Win32, libmodbus as a DLL and utf8proc
# as a static library built from Debian's source packages
# (tools/libmodbus-mingw.sh, tools/utf8proc-mingw.sh), CLI11 from Debian's headers.
include(${CMAKE_CURRENT_LIST_DIR}/layer.cmake)
# The console terminal is the program's alone.
add_library(kw_system STATIC
  ${CMAKE_CURRENT_LIST_DIR}/win_terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_cells.cpp)
# The console cells count columns as the view does (system/text_width).
target_link_libraries(kw_system PUBLIC kw_os kw_core kw_text_width)
target_compile_definitions(kw_system PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_include_directories(kw_system PUBLIC ${PROJECT_SOURCE_DIR})
add_link_options(-static)

# A library built once per triple beside the build folders from Debian's
# sources, so that a fresh build folder does not build it again:
# kw_prebuilt(NAME MARKER SCRIPT ARG) runs tools/SCRIPT ARG DIR unless
# DIR/MARKER is there, and sets KW_<NAME>_DIR to DIR.
function(kw_prebuilt name marker script arg)
  string(TOUPPER ${name} upper)
  set(KW_${upper}_DIR "${CMAKE_BINARY_DIR}/../${name}-${KW_MINGW_TRIPLE}" CACHE PATH "${name} for this triple")
  get_filename_component(dir "${KW_${upper}_DIR}" ABSOLUTE)
  if(NOT EXISTS "${dir}/${marker}")
    message(STATUS "Building ${name} for ${KW_MINGW_TRIPLE} into ${dir}")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/${script} ${arg} ${dir} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name} for ${KW_MINGW_TRIPLE} could not be built")
    endif()
  endif()
  set(KW_${upper}_DIR "${dir}" PARENT_SCOPE)
endfunction()

kw_prebuilt(libmodbus bin/libmodbus-5.dll libmodbus-mingw.sh ${KW_MINGW_TRIPLE})
add_library(kw_libmodbus SHARED IMPORTED GLOBAL)
set_target_properties(kw_libmodbus PROPERTIES
  IMPORTED_LOCATION "${KW_LIBMODBUS_DIR}/bin/libmodbus-5.dll"
  IMPORTED_IMPLIB "${KW_LIBMODBUS_DIR}/lib/libmodbus.dll.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KW_LIBMODBUS_DIR}/include")

# utf8proc, static, so that kw_ocr.exe needs no further DLL.
kw_prebuilt(utf8proc lib/libutf8proc.a utf8proc-mingw.sh ${KW_MINGW_TRIPLE})
add_library(kw_utf8proc STATIC IMPORTED GLOBAL)
set_target_properties(kw_utf8proc PROPERTIES
  IMPORTED_LOCATION "${KW_UTF8PROC_DIR}/lib/libutf8proc.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KW_UTF8PROC_DIR}/include"
  INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)

# Only CLI11 of the system's headers: the rest of /usr/include is Linux's.
set(KW_CLI11_DIR "${CMAKE_BINARY_DIR}/cli11-include")
file(MAKE_DIRECTORY "${KW_CLI11_DIR}")
file(CREATE_LINK /usr/include/CLI "${KW_CLI11_DIR}/CLI" SYMBOLIC)
