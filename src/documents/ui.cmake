# The document viewer window.
add_library(tal_documents_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/HTMLViewerIECh.cpp ${CMAKE_CURRENT_LIST_DIR}/HTMLViewerIECh.h)
target_include_directories(tal_documents_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tal_documents_ui PUBLIC tal_shell_ui tal_widgets Qt6::Widgets Qt6::PrintSupport)
