set(BENCH_LIBS tal_store Qt6::Sql)
set(BENCH_DEPENDS taliron-cli)
