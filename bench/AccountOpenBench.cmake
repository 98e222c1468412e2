orvan_benchmark(AccountOpenBench LIBS core_db core_base OrvanSdk_static SQLite::SQLite3)
