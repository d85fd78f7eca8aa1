# The Debian package (cmake --build build --target package, or cpack in the
# build folder): the program in /usr/lib/taliron, what ships with it in
# /usr/share/taliron, the commands on the PATH, a desktop entry, icons,
# AppStream metadata and manual pages. These install rules belong to the
# component "deb" and are left out of a plain "cmake --install", which keeps
# making the flat program folder. The program tells the two apart by where
# it lies (src/common/FolderLayout.h).
set(TALIRON_APP_ID pl.taliron.Taliron)
set(TALIRON_PKG_LIB lib/taliron)
set(TALIRON_PKG_SHARE share/taliron)
set(TALIRON_PKG_FILES ${CMAKE_BINARY_DIR}/package-files)
set(TALIRON_PKG_SOURCES ${CMAKE_SOURCE_DIR}/data/package)

macro(taliron_package_install)
  install(${ARGN} COMPONENT deb EXCLUDE_FROM_ALL)
endmacro()

# (Each kind of file of install(TARGETS) takes its own component.)
install(TARGETS Taliron TalironFrame TalironViews taliron-cli taliron-cli-full VivazizAZU taliron-gateway-sim brevik
                VantelSignXML
        RUNTIME DESTINATION ${TALIRON_PKG_LIB} COMPONENT deb EXCLUDE_FROM_ALL
        LIBRARY DESTINATION ${TALIRON_PKG_LIB} COMPONENT deb EXCLUDE_FROM_ALL)
taliron_package_install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/sql ${CMAKE_SOURCE_DIR}/data/xsd
                        ${CMAKE_SOURCE_DIR}/data/help DESTINATION ${TALIRON_PKG_SHARE})
taliron_package_install(FILES ${CMAKE_SOURCE_DIR}/data/rsa.pem ${CMAKE_SOURCE_DIR}/data/rsa_test.pem
                        DESTINATION ${TALIRON_PKG_SHARE})

# The commands on the PATH: relative links into the program's folder.
file(MAKE_DIRECTORY ${TALIRON_PKG_FILES}/bin)
foreach(command_program taliron=Taliron taliron-cli=taliron-cli taliron-gateway-sim=taliron-gateway-sim
                        VivazizAZU=VivazizAZU)
  string(REPLACE "=" ";" command_program ${command_program})
  list(GET command_program 0 command)
  list(GET command_program 1 program)
  file(CREATE_LINK ../lib/taliron/${program} ${TALIRON_PKG_FILES}/bin/${command} SYMBOLIC)
  taliron_package_install(FILES ${TALIRON_PKG_FILES}/bin/${command} DESTINATION bin)
endforeach()

taliron_package_install(FILES ${TALIRON_PKG_SOURCES}/${TALIRON_APP_ID}.desktop DESTINATION share/applications)
taliron_package_install(FILES ${TALIRON_PKG_SOURCES}/${TALIRON_APP_ID}.metainfo.xml DESTINATION share/metainfo)
taliron_package_install(FILES ${TALIRON_PKG_SOURCES}/copyright DESTINATION share/doc/taliron)
# Settings for every user: a conffile, so an upgrade keeps the office's.
taliron_package_install(FILES ${TALIRON_PKG_SOURCES}/taliron.ini DESTINATION /etc/taliron)
file(WRITE ${TALIRON_PKG_FILES}/conffiles "/etc/taliron/taliron.ini\n")

# The icon at the hicolor theme's usual sizes, drawn by the program's own
# painter (uikit/Pictures.h).
add_executable(taliron-icons ${CMAKE_SOURCE_DIR}/tools/icons/main.cpp)
target_link_libraries(taliron-icons PRIVATE tal_uikit)
set(TALIRON_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icons)
foreach(size ${TALIRON_ICON_SIZES})
  list(APPEND icons ${TALIRON_PKG_FILES}/icons/${size}x${size}/apps/${TALIRON_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icons}
                   COMMAND taliron-icons ${TALIRON_PKG_FILES}/icons ${TALIRON_APP_ID} ${TALIRON_ICON_SIZES}
                   DEPENDS taliron-icons
                   COMMENT "Drawing the program's icons")
taliron_package_install(DIRECTORY ${TALIRON_PKG_FILES}/icons/ DESTINATION share/icons/hicolor)

# Manual pages and the changelog, compressed as Debian wants them (-n: no
# time stamp, so the same sources give the same package).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(gzipped)
foreach(page taliron taliron-cli taliron-gateway-sim VivazizAZU)
  set(VERSION ${PROJECT_VERSION})
  configure_file(${TALIRON_PKG_SOURCES}/man/${page}.1 ${TALIRON_PKG_FILES}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${TALIRON_PKG_FILES}/man/${page}.1.gz
                     COMMAND ${GZIP_PROGRAM} -9nkf ${page}.1
                     WORKING_DIRECTORY ${TALIRON_PKG_FILES}/man
                     DEPENDS ${TALIRON_PKG_FILES}/man/${page}.1)
  list(APPEND gzipped ${TALIRON_PKG_FILES}/man/${page}.1.gz)
  taliron_package_install(FILES ${TALIRON_PKG_FILES}/man/${page}.1.gz DESTINATION share/man/man1)
endforeach()
configure_file(${TALIRON_PKG_SOURCES}/changelog ${TALIRON_PKG_FILES}/doc/changelog COPYONLY)
add_custom_command(OUTPUT ${TALIRON_PKG_FILES}/doc/changelog.gz
                   COMMAND ${GZIP_PROGRAM} -9nkf changelog
                   WORKING_DIRECTORY ${TALIRON_PKG_FILES}/doc
                   DEPENDS ${TALIRON_PKG_FILES}/doc/changelog)
list(APPEND gzipped ${TALIRON_PKG_FILES}/doc/changelog.gz)
taliron_package_install(FILES ${TALIRON_PKG_FILES}/doc/changelog.gz DESTINATION share/doc/taliron)
add_custom_target(taliron_package_files ALL DEPENDS ${icons} ${gzipped})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taliron)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Taliron)
set(CPACK_PACKAGE_CONTACT "Taliron <pomoc@taliron.pl>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_NAME taliron)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.taliron.pl)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Taliron <pomoc@taliron.pl>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "merge JPK_VAT files and send them to the Ministry of Finance")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Taliron merges the JPK_VAT files (variants 1 to 3) of one taxpayer and
period, keeps the documents in a local Firebird database, shows sale and
purchase registers and VAT summaries, sends the documents to the Polish
Ministry of Finance JPK gateway and fetches the official receipt (UPO).
.
The package holds the program, the command line program taliron-cli, the
database compactor and a local stand-in for the gateway to rehearse sending.")
# What the program links comes from its shared libraries; what it loads or
# starts without linking it cannot be read off them: the embedded Firebird
# engine, the Qt database drivers, gbak and gfix.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, firebird3.0-utils, libqt6sql6-ibase, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TALIRON_PKG_FILES}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
