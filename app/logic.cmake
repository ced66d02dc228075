# The application shell's window-independent logic: options, clock, free-fly camera, resolution
# scale, HUD text, screenshot names and the check's comparisons and report.
add_library(zp_app_logic STATIC
    ${CMAKE_CURRENT_LIST_DIR}/check_compare.cpp
    ${CMAKE_CURRENT_LIST_DIR}/check_poses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/check_report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fly_camera.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hud_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/now_seconds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rate_line.cpp
    ${CMAKE_CURRENT_LIST_DIR}/render_size.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scale_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenshot_name.cpp
)
target_include_directories(zp_app_logic PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zp_app_logic PUBLIC zp_kernel_types shell32 ole32 uuid)
zp_check_instructions(zp_app_logic x86-64)
