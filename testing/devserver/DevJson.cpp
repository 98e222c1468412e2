/*
 * Writes JSON values as text and reads text back with jsoncpp; the parser's error messages are
 * dropped, so a caller learns just success or failure.
 */
#include "testing/devserver/DevJson.h"

#include <memory>

namespace devserver {

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

bool ParseJson(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

} // namespace devserver
