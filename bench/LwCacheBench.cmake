orvan_benchmark(LwCacheBench LIBS ovsdk SQLite::SQLite3)
