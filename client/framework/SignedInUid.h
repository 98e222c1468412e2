#pragma once

#include <cstdint>

// The signed-in user's id as the user session holds it, for painters of the
// framework that mark the user's own row. The session registers its reader.

// 0 when no reader is set.
uint32_t signedInUid();
void setSignedInUidReader(uint32_t (*reader)());
