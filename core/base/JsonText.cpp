#include "core/base/JsonText.h"

#include <json/json.h>

#include <memory>

namespace JsonText {

bool Parse(const char* begin, const char* end, Json::Value& root)
{
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    std::string errors;
    // The reader throws once nesting passes its depth limit.
    try {
        return reader->parse(begin, end, &root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

bool Parse(const std::string& text, Json::Value& root)
{
    return Parse(text.data(), text.data() + text.size(), root);
}

} // namespace JsonText
