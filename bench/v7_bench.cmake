# Runs taliron-cli as a child process; opens the register window in process.
set(BENCH_DEPENDS taliron-cli)
set(BENCH_LIBS tal_documents tal_documents_ui Qt6::Sql Qt6::Widgets)
