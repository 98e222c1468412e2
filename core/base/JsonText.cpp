#include "core/base/JsonText.h"

#include "base/json/json_limits.h"

#include <json/json.h>

#include <memory>

namespace JsonText {

// The SDK reader's settings: comments allowed and kept.
Reader::Reader() : m_reader(Json::CharReaderBuilder().newCharReader()) {}

Reader::~Reader() = default;

bool Reader::Parse(const char* begin, const char* end, Json::Value& root)
{
    // The reader spends about a hundred bytes on every value: nothing is read
    // of a text beyond the limits.
    if (!begin || begin > end || !kqwf::json_within_limits(begin, end))
        return false;
    std::string errors;
    // The reader throws where it meets its own limits; a refusal all the same.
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
