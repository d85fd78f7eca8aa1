# The XML benchmark runs taliron-cli, xmllint and its own bare reader loop as child processes.
set(BENCH_LIBS LibXml2::LibXml2)
set(BENCH_DEPENDS taliron-cli)
