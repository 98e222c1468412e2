#pragma once

#include <string>

// The small HTML forms that the rich-text parsers write.
namespace RichTags {

// <img src="path"/>, the path escaped so that it stays one attribute value.
std::string imageTag(const std::string& path);
// <img id="id"/>
std::string idTag(const std::string& id);
// [text]
std::string bracketForm(const std::string& text);
// The head block of a stored body; its texts are escaped.
std::string headBlock(const std::string& title, const std::string& sender, const std::string& date);
// Opening tag of a paragraph as Qt's editors write it.
extern const char* const kParagraph;

} // namespace RichTags
