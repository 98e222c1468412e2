/*
 * Holds one stdio stream and moves whole strings in and out of it. A null handle means closed:
 * Open and the destructor go through Close, and the size, read and write methods give zero or an
 * empty string without a stream.
 */
#include "common/util/CppFile.h"

#include <cerrno>
#include <vector>

CppFile::CppFile() = default;

CppFile::~CppFile()
{
    Close();
}

bool CppFile::Open(const std::string& path, const std::string& mode)
{
    Close();
    m_file = std::fopen(path.c_str(), mode.c_str());
    if (!m_file) {
        std::printf("_wfopen_s error: %d\n", errno);
        return false;
    }
    return true;
}

void CppFile::Close()
{
    if (!m_file)
        return;
    std::fflush(m_file);
    const int result = std::fclose(m_file);
    if (result != 0)
        std::printf("fclose error: %d\n", result);
    m_file = nullptr;
}

int64_t CppFile::Size()
{
    if (!m_file)
        return 0;
    const off_t position = ::ftello(m_file);
    ::fseeko(m_file, 0, SEEK_END);
    const off_t end = ::ftello(m_file);
    ::fseeko(m_file, position, SEEK_SET);
    return end < 0 ? 0 : static_cast<int64_t>(end);
}

int CppFile::Write(const std::string& data)
{
    if (!m_file || data.empty())
        return 0;
    return std::fwrite(data.data(), data.size(), 1, m_file) == 1 ? 1 : 0;
}

std::string CppFile::ReadAll()
{
    if (!m_file)
        return {};
    const int64_t size = Size();
    // The extra zero byte ends the text when the file holds no zero byte of its own: 5 bytes of
    // content get a buffer of 6.
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    const size_t n = std::fread(buffer.data(), 1, static_cast<size_t>(size), m_file);
    (void)n;
    return std::string(buffer.data());
}
