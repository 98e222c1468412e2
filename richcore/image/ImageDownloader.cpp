/*
 * Downloads a picture named by a URL into the download folder under a random name and reports its
 * local path to the sink. The URL is checked before anything is opened, then a connection kept for
 * the host is reused or a new one made, and the file is created only once the request is set up.
 * The connections stay in a map by host name, which owns them while the base class works on a
 * plain pointer to the current one.
 */
#include "richcore/image/ImageDownloader.h"

#include "common/util/FsOperations.h"
#include "richcore/image/ParseSink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

const char kHttp[] = "http://";
constexpr int kCreateAttempts = 8;

// Host and object path of "http://host/path"; the path must not be "/" alone.
bool splitUrl(const std::string& url, std::string& host, std::string& objectPath)
{
    // The array's size counts the closing zero, which is not part of the prefix.
    const size_t prefix = sizeof kHttp - 1;
    if (url.compare(0, prefix, kHttp) != 0)
        return false;
    const size_t slash = url.find('/', prefix);
    if (slash == std::string::npos || slash == prefix || slash + 1 == url.size())
        return false;
    host = url.substr(prefix, slash - prefix);
    objectPath = url.substr(slash);
    return true;
}

// Characters that no file name may hold here or on Windows.
bool safeInName(const std::string& text)
{
    // Zero is caught by the first test, which matters because strchr would find it as the end of
    // the list. Bytes of UTF-8 letters pass, since they are taken as unsigned.
    for (unsigned char c : text)
        if (c < 0x20 || std::strchr("/\\<>:\"|?*", c))
            return false;
    return true;
}

// The text from the URL's last "." when it starts as a picture extension.
bool imageExtension(const std::string& url, std::string& extension)
{
    const size_t dot = url.rfind('.');
    if (dot == std::string::npos)
        return false;
    extension = url.substr(dot);
    // Only the first four characters count, in lower case: ".jpg!small" passes, ".jpeg" does not.
    // ".png?x=1" passes here but fails the name check for its question mark.
    if (extension.compare(0, 4, ".jpg") != 0 && extension.compare(0, 4, ".png") != 0)
        return false;
    return safeInName(extension);
}

std::string randomName()
{
    static std::mt19937 generator{std::random_device{}()};
    const size_t letters = std::strlen(ImageDownloader::kNameAlphabet);
    // Both ends of the range are included, hence the minus one.
    std::uniform_int_distribution<size_t> pick(0, letters - 1);
    std::string name;
    for (int i = 0; i < ImageDownloader::kNameLength; ++i)
        name += ImageDownloader::kNameAlphabet[pick(generator)];
    return name;
}

} // namespace

const char* const ImageDownloader::kNameAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@#$%^&()_[]{}~`";

ImageDownloader::ImageDownloader(const std::string& folder, const ParseSink& sink)
    : m_folder(folder), m_sink(sink)
{}

ImageDownloader::~ImageDownloader()
{
    // The current connection may be one of the kept ones.
    useConnection(nullptr, std::string());
}

bool ImageDownloader::download(const std::string& url, std::string& localPath)
{
    std::string host, objectPath, extension;
    if (!splitUrl(url, host, objectPath) || !imageExtension(url, extension) || m_folder.empty())
        return false;
    if (!connectHost(host) || !sendRequest(objectPath))
        return false;
    std::string path;
    std::FILE* file = createFile(extension, path);
    if (!file)
        return false;
    bool ok = readToFile(file);
    // fclose stands first so that the file is closed even after a failed read; its own failure
    // counts too, as buffered bytes may not have reached the disk.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return false;
    }
    localPath = path;
    m_sink.report(RichCore::kImagePath, localPath);
    return true;
}

bool ImageDownloader::connectHost(const std::string& host)
{
    // The bare name is the key, so "name" and "name:80" share one connection.
    const std::string name = allowedHost(host);
    if (name.empty())
        return false;
    auto kept = m_connections.find(name);
    if (kept != m_connections.end()) {
        useConnection(kept->second.get(), name);
        return true;
    }
    if (!connect(name))
        return false;
    // The map takes ownership, and the handle stays valid as the current one because the map keeps
    // it.
    m_connections[name] = takeConnection();
    return true;
}

// A new file in the download folder, made exclusively under a fresh name.
std::FILE* ImageDownloader::createFile(const std::string& extension, std::string& localPath) const
{
    OHelper::fs::path folder(m_folder);
    if (!OHelper::fs::exists(folder))
        OHelper::fs::create_directories(folder);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        OHelper::fs::path file = folder;
        file /= randomName();
        // The alphabet has no dot, so this always appends the extension and never cuts the random
        // name.
        file.replace_extension(extension);
        const std::string path = file.string();
        // O_EXCL makes the call fail if the name exists, so no file is ever overwritten; only that
        // failure leads to another name, eight attempts in all.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        std::FILE* stream = ::fdopen(fd, "wb");
        if (!stream) {
            ::close(fd);
            ::unlink(path.c_str());
            return nullptr;
        }
        localPath = path;
        return stream;
    }
    return nullptr;
}
