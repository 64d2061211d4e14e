# The system layer on Win32 (system/system.h): files, the clock, the regional
# settings, started programs, device names and sockets. kw_ocr.exe and the
# control link the same library.
if(NOT TARGET kw_os)
  add_library(kw_os STATIC
    ${CMAKE_CURRENT_LIST_DIR}/win_system.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wide.cpp
    ${CMAKE_CURRENT_LIST_DIR}/devices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win_net.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../timer_queue.cpp)
  target_link_libraries(kw_os PUBLIC kw_core ws2_32)
  target_compile_definitions(kw_os PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_include_directories(kw_os PUBLIC ${PROJECT_SOURCE_DIR})
endif()
