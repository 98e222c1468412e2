orvan_benchmark(MessagingBench LIBS core_messaging core_client core_im core_db core_base OrvanSdk_static orvan_testing
  PkgConfig::JSONCPP)
