orvan_benchmark(MigrateRoomMoveBench LIBS OrvanMigrateCore SQLite::SQLite3)
