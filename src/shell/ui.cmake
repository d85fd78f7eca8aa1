# The shell's windows and the program itself.
set(SHELL_UI_SOURCES
  Dialogs.cpp Dialogs.h ScriptedDialogs.cpp ScriptedDialogs.h
  MessageDialog.cpp MessageDialog.h Komunikat.cpp Komunikat.h Potwierdzenie.cpp Potwierdzenie.h
  ShellButton.cpp ShellButton.h TitleStrip.cpp TitleStrip.h PictureLabel.cpp PictureLabel.h
  Pictures.cpp Pictures.h Look.h
  RitchEditMessages.cpp RitchEditMessages.h
  Misscellaneus.cpp Misscellaneus.h FrameHitTest.cpp FrameHitTest.h SingleInstance.cpp SingleInstance.h
  SpawnDetached.cpp SpawnDetached.h
  ShowHelp.cpp ShowHelp.h frmSplashTest.cpp frmSplashTest.h
  ViewFactory.h frmMain.cpp frmMain.h StartUp.cpp StartUp.h)
list(TRANSFORM SHELL_UI_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

add_library(tal_shell_ui STATIC ${SHELL_UI_SOURCES})
target_include_directories(tal_shell_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(tal_shell_ui PRIVATE TALIRON_VERSION="${PROJECT_VERSION}")
target_link_libraries(tal_shell_ui PUBLIC tal_shellcore tal_widgets tal_store
                      Qt6::Widgets Qt6::PrintSupport Qt6::Network)

add_executable(Taliron ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(Taliron PRIVATE tal_shell_ui tal_documents_ui tal_merge_ui tal_companies_ui
                      tal_submission_ui)
taliron_install_exe(Taliron)
