orvan_benchmark(MsgStoreBench LIBS core_db core_base OrvanSdk_static SQLite::SQLite3)
