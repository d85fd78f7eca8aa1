# The receipt window and the dialog helpers of the submission.
set(SUBMISSION_UI_SOURCES
  frmShowUPO.cpp frmShowUPO.h
  GuiDecision.cpp GuiDecision.h)
list(TRANSFORM SUBMISSION_UI_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(tal_submission_ui STATIC ${SUBMISSION_UI_SOURCES})
target_include_directories(tal_submission_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tal_submission_ui PUBLIC tal_submission tal_uikit tal_widgets Qt6::Widgets
                      Qt6::PrintSupport Qt6::Sql)
