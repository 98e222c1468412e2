#pragma once

#include <string>

// One row of migration_info: a step of a data-format version and its state.
struct MigrationItem {
    int data_ver = 0;
    std::string opr_table_name;
    int result = 0; // 1: done
};
