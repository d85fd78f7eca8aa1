# The whole-program figures install the program into a temporary folder,
# watch the display through xcb (Damage for the first paint) and run the
# bare window beside it; without xcb's headers only the in-process figure
# is built.
pkg_check_modules(XCB_DAMAGE IMPORTED_TARGET xcb xcb-damage)
set(BENCH_LIBS tal_store Qt6::Sql)
set(BENCH_DEPENDS taliron-cli taliron-cli-full Taliron TalironViews VivazizAZU VantelSignXML brevik
    bench_bare_window)
set(BENCH_DEFS TALIRON_CMAKE_COMMAND="${CMAKE_COMMAND}" TALIRON_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TALIRON_BENCH_BARE_WINDOW="$<TARGET_FILE:bench_bare_window>")
if(XCB_DAMAGE_FOUND)
  list(APPEND BENCH_LIBS PkgConfig::XCB_DAMAGE)
  list(APPEND BENCH_DEFS TALIRON_BENCH_XCB)
endif()
