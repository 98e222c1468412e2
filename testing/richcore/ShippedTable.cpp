/*
 * Builds the table's path below ORVAN_TEST_SOURCE_DIR, or below the current directory when that is
 * unset.
 */
#include "testing/richcore/ShippedTable.h"

#include <cstdlib>

namespace ovtest {

std::string shippedEmoticonTable()
{
    const char* root = std::getenv("ORVAN_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/client/resources/Res/FaceMgr/face.xml";
}

} // namespace ovtest
