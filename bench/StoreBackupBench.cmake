orvan_benchmark(StoreBackupBench LIBS core_db core_base OrvanSdk_static SQLite::SQLite3 Threads::Threads)
