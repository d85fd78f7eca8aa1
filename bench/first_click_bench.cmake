# A program with windows that starts like Taliron: the frame linked in, the
# view module loaded from the build, the program's symbols exported to it.
set(BENCH_LIBS tal_app tal_documents Qt6::Widgets)
set(BENCH_DEPENDS taliron-cli TalironViews)
set(BENCH_EXPORTS ON)
