orvan_benchmark(FileMd5Bench LIBS ovsdk OrvanUtil OpenSSL::Crypto)
