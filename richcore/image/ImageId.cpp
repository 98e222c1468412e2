/*
 * Hashes the source text byte for byte, with no unescaping or normalising first.
 */
#include "richcore/image/ImageId.h"

#include "common/util/CSMd5.h"

std::string imageId(const std::string& source)
{
    return OHelper::Md5Lower(source);
}
