# The transformer and the style sheets.
taliron_add_test(documents_xslt_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmlTransormerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/XmlTransormerSheetsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/XsltTestSupport.cpp
  LIBS tal_documents)
taliron_add_test(documents_xslt_ui_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmlTransormerRenderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/XsltTestSupport.cpp
  LIBS tal_documents Qt6::Widgets)

# Pictures of every page for reviewing the look:
#   taliron-xslt-pages OUTDIR [WIDTH...]
add_executable(taliron-xslt-pages ${CMAKE_CURRENT_LIST_DIR}/XsltPages.cpp ${CMAKE_CURRENT_LIST_DIR}/XsltTestSupport.cpp)
target_link_libraries(taliron-xslt-pages PRIVATE tal_documents tal_testsupport Qt6::Widgets)
set_target_properties(taliron-xslt-pages PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
