# Runs taliron-cli as a child process.
set(BENCH_DEPENDS taliron-cli)
