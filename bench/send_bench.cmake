# Runs its own child that loads brevik and the signing library as the
# program does, beside zip and openssl.
set(BENCH_LIBS tal_submission)
set(BENCH_DEPENDS brevik VantelSignXML)
