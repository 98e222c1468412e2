orvan_benchmark(GzipBench LIBS ovsdk ZLIB::ZLIB)
