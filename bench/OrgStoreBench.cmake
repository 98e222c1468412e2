# Needs the large company of the test support, built with the tests.
if(TARGET orvan_company)
  orvan_benchmark(OrgStoreBench LIBS core_db orvan_company SQLite::SQLite3)
endif()
