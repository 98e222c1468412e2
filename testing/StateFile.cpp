/*
 * Keeps one JSON value in a file and turns names into hexadecimal file names and back. save writes
 * a neighbouring file and renames it over the real one, load answers null for what it cannot use,
 * and take combines them, handing over a kept object or writing a first state. An empty path turns
 * reading and writing off.
 */
#include "testing/StateFile.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

namespace ovtest {

StateFile::StateFile(std::string path) : m_path(std::move(path)) {}

Json::Value StateFile::load() const
{
    if (m_path.empty())
        return Json::Value();
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // A file that cannot be opened also ends up here as empty text. A fresh null is returned
    // because a failed parse may leave value partly filled.
    if (all.empty() || !reader->parse(all.data(), all.data() + all.size(), &value, &errors))
        return Json::Value();
    return value;
}

bool StateFile::save(const Json::Value& value) const
{
    if (m_path.empty())
        return false;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string text = Json::writeString(writer, value);
    const std::string temporary = m_path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed and checked before the rename, so a failed write leaves the old file in place.
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), m_path.c_str()) == 0;
}

std::string StateFile::HexName(const std::string& name)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a negative char from a byte above 127 would index outside kDigits. "az"
    // becomes "617a".
    for (unsigned char c : name) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

bool StateFile::FromHexName(const std::string& fileName, std::string& name)
{
    // Checked in full first, so std::stoi below cannot throw and name stays untouched on false.
    if (fileName.empty() || fileName.size() % 2 != 0 ||
        !std::all_of(fileName.begin(), fileName.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        return false;
    name.clear();
    for (size_t i = 0; i < fileName.size(); i += 2)
        name += static_cast<char>(std::stoi(fileName.substr(i, 2), nullptr, 16));
    return true;
}

void StateFile::take(const std::function<void(const Json::Value&)>& read,
                     const std::function<Json::Value()>& current) const
{
    // A kept value that is not an object, such as an array, is replaced like an absent one.
    const Json::Value kept = load();
    if (kept.isObject())
        read(kept);
    else if (enabled())
        save(current());
}

} // namespace ovtest
