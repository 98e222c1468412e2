/*
 * Builds awkward inputs in memory: JSON with very many values, misleading comments or deep
 * nesting, and gzip data. Each function returns a new string and shares no state with the others.
 */
#include "testing/HostileInput.h"

#include <zlib.h>

namespace ovtest {

std::string jsonOfManyValues(size_t bytes)
{
    std::string zeros = ",0";
    while (zeros.size() < bytes)
        zeros += zeros;
    // An even length keeps the ",0" pairs whole: for 5 bytes the text doubles to 8, is cut to 4
    // and gives a list of three zeros.
    zeros.resize(bytes & ~size_t(1));
    return R"({"status":0,"list":[0)" + zeros + "]}";
}

std::string behindCommentEndingInCR(const std::string& text)
{
    return "// the rest is a comment up to a line feed\r" + text;
}

std::string jsonOfValuesBetweenQuotedComments(size_t bytes)
{
    std::string text = jsonOfManyValues(bytes);
    text.insert(text.find('[') + 1, "/* \" */");
    text.insert(text.rfind(']'), "/* \" */");
    return text;
}

std::string nested(const std::string& open, const std::string& close, size_t depth, const std::string& inner)
{
    std::string text;
    text.reserve(depth * (open.size() + close.size()) + inner.size());
    for (size_t i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

std::string nestedJson(size_t depth)
{
    return nested("[", "]", depth);
}

std::string gzipped(const std::string& text)
{
    z_stream stream{};
    // 31 is the largest window, 15, plus 16, which asks zlib for a gzip header and trailer.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, so one deflate call with Z_FINISH can complete;
    // the resize below cuts the unused rest.
    std::string out(deflateBound(&stream, uLong(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace ovtest
