# The shell's windows, in two libraries:
#   tal_uikit: what every window of the program is built from (dialogs and
#     the message window, title strip, picture label and pictures, the look,
#     the message log, the shell button, the placeholder); views link this.
#   tal_app: the program itself (main window, start-up, splash, single
#     instance, help, status texts); only the program and its tests link it.
set(UIKIT_SOURCES
  Dialogs.cpp Dialogs.h ScriptedDialogs.cpp ScriptedDialogs.h
  MessageDialog.cpp MessageDialog.h Komunikat.cpp Komunikat.h Potwierdzenie.cpp Potwierdzenie.h
  ShellButton.cpp ShellButton.h TitleStrip.cpp TitleStrip.h PictureLabel.cpp PictureLabel.h
  StatePicture.cpp StatePicture.h PolishTranslations.cpp PolishTranslations.h
  PictureButton.cpp PictureButton.h Placeholder.cpp Placeholder.h BinLabel.cpp BinLabel.h
  Pictures.cpp Pictures.h Look.h
  RitchEditMessages.cpp RitchEditMessages.h)
list(TRANSFORM UIKIT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(tal_uikit STATIC ${UIKIT_SOURCES})
target_include_directories(tal_uikit PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tal_uikit PUBLIC tal_shellcore tal_widgets Qt6::Widgets Qt6::PrintSupport)

set(APP_SOURCES
  Misscellaneus.cpp Misscellaneus.h FrameHitTest.cpp FrameHitTest.h SingleInstance.cpp SingleInstance.h
  SpawnDetached.cpp SpawnDetached.h
  ShowHelp.cpp ShowHelp.h frmSplashTest.cpp frmSplashTest.h
  ViewFactory.h frmMain.cpp frmMain.h StartUp.cpp StartUp.h)
list(TRANSFORM APP_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(tal_app STATIC ${APP_SOURCES})
target_include_directories(tal_app PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(tal_app PRIVATE TALIRON_VERSION="${PROJECT_VERSION}")
target_link_libraries(tal_app PUBLIC tal_uikit tal_shellcore tal_widgets tal_store
                      Qt6::Widgets Qt6::PrintSupport Qt6::Network)

add_executable(Taliron ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(Taliron PRIVATE tal_app tal_documents_ui tal_merge_ui tal_companies_ui
                      tal_submission_ui)
taliron_install_exe(Taliron)
