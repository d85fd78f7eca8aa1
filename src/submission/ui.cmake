# The send view with its filter bar, the receipt window and the dialog
# helpers of the submission.
set(SUBMISSION_UI_SOURCES
  frmWysylka.cpp frmWysylka.h
  FiltrSend.cpp FiltrSend.h
  frmShowUPO.cpp frmShowUPO.h
  GuiDecision.cpp GuiDecision.h)
list(TRANSFORM SUBMISSION_UI_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(tal_submission_ui STATIC ${SUBMISSION_UI_SOURCES})
target_include_directories(tal_submission_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tal_submission_ui PUBLIC tal_submission tal_companies tal_documents_ui tal_printing_ui
                      tal_uikit tal_widgets Qt6::Widgets
                      Qt6::PrintSupport Qt6::Sql)
