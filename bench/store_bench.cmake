# Stores and rebuilds documents in process; measures peak memory through taliron-cli.
set(BENCH_LIBS tal_documents)
set(BENCH_DEPENDS taliron-cli)
