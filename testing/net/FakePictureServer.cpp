/*
 * Serves one request per connection and picks the behaviour by the last part of the target's path:
 * a picture, a redirect, a very slow body, a very large one, or a 404. The target is recorded and
 * the settings are copied under the mutex, then the reply is sent without it. The two long
 * transfers watch the acceptor's stopping flag so that they can end early. Body bytes are counted
 * apart from heads, which lets a test see how much of a body was sent before the client gave up.
 */
#include "testing/net/FakePictureServer.h"

#include "testing/net/LoopbackAcceptor.h"

#include <sys/socket.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace ovtest {

namespace {

// At one byte a second this length would take about 12 days, so the body does not complete within
// a test.
const long long kTrickleAnnounced = 1 << 20;
const long long kHugeBytes = 1LL << 30;

// The request head, up to the empty line; empty when the peer went first.
std::string readHead(int fd)
{
    std::string head;
    char c;
    // Reading byte by byte stops exactly at the empty line. A head not ended within 65536 bytes
    // gives an empty string, as an early close does.
    while (head.size() < 65536 && ::recv(fd, &c, 1, 0) == 1) {
        head += c;
        if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0)
            return head;
    }
    return std::string();
}

// "GET <target> HTTP/1.1" → target.
std::string targetOf(const std::string& head)
{
    // For "GET /a.png?x=1 HTTP/1.1" the spaces are at 3 and 14, which gives the 10 characters from
    // 4 on. With fewer than two spaces the result is empty and serve closes without a reply.
    const size_t first = head.find(' ');
    const size_t second = first == std::string::npos ? first : head.find(' ', first + 1);
    return second == std::string::npos ? std::string() : head.substr(first + 1, second - first - 1);
}

// "/dir/picture.png?v=2" gives "picture.png". Without a slash rfind returns npos, which plus 1 is
// 0, so the whole path is the name.
std::string nameOf(const std::string& target)
{
    const std::string path = target.substr(0, target.find('?'));
    return path.substr(path.rfind('/') + 1);
}

// Each header line in extra must bring its own line end, as the empty line follows directly.
std::string head(const std::string& status, long long length, const std::string& extra = std::string())
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n" + extra + "\r\n";
}

// Writes length, type, data and checksum. PNG wants both numbers big-endian, the length counting
// the data alone and the CRC covering type and data. An empty chunk such as IEND thus takes 12
// bytes.
void appendChunk(std::string& png, const char* type, const std::string& data)
{
    const uint32_t length = htonl(static_cast<uint32_t>(data.size()));
    png.append(reinterpret_cast<const char*>(&length), 4);
    const std::string typed = type + data;
    png += typed;
    const uint32_t crc = htonl(static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    png.append(reinterpret_cast<const char*>(&crc), 4);
}

} // namespace

struct FakePictureServer::Impl {
    mutable std::mutex mutex;
    std::string picture = plainPng(4, 4);
    std::string location;
    std::vector<std::string> targets;
    // Atomic because it is updated while sending, outside the mutex.
    std::atomic<long long> sent{0};
    std::unique_ptr<LoopbackAcceptor> acceptor;

    bool send(int fd, const std::string& bytes, bool body)
    {
        if (!sendAll(fd, bytes.data(), bytes.size()))
            return false;
        // Added only once the whole piece is sent; a piece that fails halfway is not counted.
        if (body)
            sent += static_cast<long long>(bytes.size());
        return true;
    }

    void serve(int fd)
    {
        const std::string target = targetOf(readHead(fd));
        if (target.empty())
            return;
        // Copies keep the announced length and the bytes sent in step when setPicture is called
        // during a transfer.
        std::string picture, location;
        {
            std::lock_guard<std::mutex> lock(mutex);
            targets.push_back(target);
            picture = this->picture;
            location = this->location;
        }
        const std::string name = nameOf(target);
        if (name == "picture.png") {
            send(fd, head("200 OK", static_cast<long long>(picture.size())), false) &&
                send(fd, picture, true);
        } else if (name == "redirect.png") {
            send(fd, head("302 Found", 0, "Location: " + location + "\r\n"), false);
        } else if (name == "trickle.png") {
            if (!send(fd, head("200 OK", kTrickleAnnounced), false))
                return;
            // The flag is checked once per byte, so a stop is noticed after about a second. The
            // byte is the first of the PNG signature.
            while (!acceptor->stopping() && send(fd, std::string(1, '\x89'), true))
                std::this_thread::sleep_for(std::chrono::seconds(1));
        } else if (name == "huge.png") {
            if (!send(fd, head("200 OK", kHugeBytes), false))
                return;
            const std::string block(64 * 1024, '\0');
            // 1 GiB is exactly 16384 blocks of 64 KiB, so the count ends at zero with the
            // announced length met.
            for (long long left = kHugeBytes; left > 0 && !acceptor->stopping(); left -= block.size())
                if (!send(fd, block, true))
                    return;
        } else {
            send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false);
        }
    }
};

FakePictureServer::FakePictureServer() : m_impl(std::make_unique<Impl>())
{
    Impl* impl = m_impl.get();
    const ConnectionGate whole; // served once the member holds it
    m_impl->acceptor = std::make_unique<LoopbackAcceptor>([impl](int fd) { impl->serve(fd); }, whole);
}

// Stops serving while the Impl that the callback points to still exists.
FakePictureServer::~FakePictureServer()
{
    m_impl->acceptor->stop();
}

int FakePictureServer::port() const
{
    return m_impl->acceptor->port();
}

// The name comes without a leading slash, which is added here.
std::string FakePictureServer::url(const std::string& name) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + "/" + name;
}

void FakePictureServer::setPicture(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->picture = bytes;
}

void FakePictureServer::setRedirect(const std::string& location)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->location = location;
}

std::vector<std::string> FakePictureServer::targets() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->targets;
}

int FakePictureServer::connections() const
{
    return m_impl->acceptor->accepted();
}

long long FakePictureServer::bytesSent() const
{
    return m_impl->sent;
}

std::string plainPng(int width, int height)
{
    std::string header;
    for (uint32_t value : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) {
        const uint32_t big = htonl(value);
        header.append(reinterpret_cast<const char*>(&big), 4);
    }
    // The explicit length is needed, as the zero bytes would end a plain C string early. With
    // width and height the header has 13 bytes.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    // Rows of one grey, each with filter byte 0, compressed row by row.
    const std::string row = '\0' + std::string(size_t(width) * 3, '\x80');
    z_stream z{};
    ::deflateInit(&z, Z_BEST_COMPRESSION);
    std::string data;
    char out[65536];
    // One pass more than there are rows: the last feeds no input and only finishes the stream. For
    // a 4 by 4 picture, passes 0 to 3 feed 13 bytes each (filter byte and 12 colour bytes) and
    // pass 4 finishes.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // A full output buffer may mean that more is waiting, so deflate is called again until it
        // leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            ::deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    ::deflateEnd(&z);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", data);
    appendChunk(png, "IEND", std::string());
    return png;
}

} // namespace ovtest
