# The document viewer window and the sale/purchase list windows.
set(DOCUMENTS_UI_SOURCES
  HTMLViewerIECh.cpp HTMLViewerIECh.h
  filtrListDoc.cpp filtrListDoc.h
  ListKind.h
  ShowSaleList.cpp ShowSaleList.h
  ShowPurchaseList.cpp ShowPurchaseList.h)
list(TRANSFORM DOCUMENTS_UI_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(tal_documents_ui STATIC ${DOCUMENTS_UI_SOURCES})
target_include_directories(tal_documents_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tal_documents_ui PUBLIC tal_documents tal_uikit tal_widgets tal_store Qt6::Widgets Qt6::PrintSupport Qt6::Sql)
