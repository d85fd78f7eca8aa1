# Runs taliron-cli as a child process; reads the register in process.
set(BENCH_DEPENDS taliron-cli)
set(BENCH_LIBS tal_documents Qt6::Sql)
