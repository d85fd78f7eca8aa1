# The whole-program figures install the program into a temporary folder,
# watch the display through xcb (Damage for the first paint) and run the
# bare window beside it.
pkg_check_modules(XCB_DAMAGE REQUIRED IMPORTED_TARGET xcb xcb-damage)
set(BENCH_LIBS tal_store Qt6::Sql PkgConfig::XCB_DAMAGE)
set(BENCH_DEPENDS taliron-cli taliron-cli-full Taliron VivazizAZU VantelSignXML brevik bench_bare_window)
set(BENCH_DEFS TALIRON_CMAKE_COMMAND="${CMAKE_COMMAND}" TALIRON_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TALIRON_BENCH_BARE_WINDOW="$<TARGET_FILE:bench_bare_window>")
