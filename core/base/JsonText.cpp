#include "core/base/JsonText.h"

#include <json/json.h>

#include <memory>

namespace JsonText {

Reader::Reader() : m_reader(Json::CharReaderBuilder().newCharReader()) {}

Reader::~Reader() = default;

bool Reader::Parse(const char* begin, const char* end, Json::Value& root)
{
    std::string errors;
    // The reader throws once nesting passes its depth limit.
    try {
        return m_reader->parse(begin, end, &root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

bool Parse(const char* begin, const char* end, Json::Value& root)
{
    return Reader().Parse(begin, end, root);
}

bool Parse(const std::string& text, Json::Value& root)
{
    return Parse(text.data(), text.data() + text.size(), root);
}

} // namespace JsonText
