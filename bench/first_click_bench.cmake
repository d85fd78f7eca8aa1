# A program with windows that starts like Taliron: the frame's library, the
# view module loaded from the build; the documents stored by taliron-cli.
set(BENCH_LIBS TalironFrame Qt6::Widgets)
set(BENCH_DEPENDS taliron-cli TalironViews)
