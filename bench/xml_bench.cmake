# The XML benchmark runs taliron-cli and xmllint as child processes.
set(BENCH_DEPENDS taliron-cli)
