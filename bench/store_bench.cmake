# Runs taliron-cli and isql-fb as child processes.
set(BENCH_DEPENDS taliron-cli)
