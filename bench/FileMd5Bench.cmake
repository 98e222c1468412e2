orvan_benchmark(FileMd5Bench LIBS ovsdk OpenSSL::Crypto)
