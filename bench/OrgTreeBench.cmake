orvan_benchmark(OrgTreeBench LIBS core_db SQLite::SQLite3)
