orvan_benchmark(DownloadBench LIBS ovsdk orvan_testing CURL::libcurl)
