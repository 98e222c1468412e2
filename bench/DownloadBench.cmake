orvan_benchmark(DownloadBench LIBS ovsdk orvan_testing OrvanUpdaterEngine OrvanUtil CURL::libcurl OpenSSL::Crypto)
