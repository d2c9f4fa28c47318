# Operator actions and popup answers on the real widgets, panel set-up, help viewer
# stand-ins, and the test main that starts the run-time on Qt's offscreen platform.
add_library(dmm_test_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/file_faults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_viewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp)
target_link_libraries(dmm_test_ui PUBLIC dmm_toolkit GTest::gtest Qt6::Widgets)
