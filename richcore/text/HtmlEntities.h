#pragma once

#include <cstdint>
#include <map>
#include <string>

// Character-entity names and their code points, built on first use.
const std::map<std::string, uint32_t>& htmlEntities();
