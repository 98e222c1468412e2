/*
 * Carries out HTTP requests through libcurl, with a new easy handle for each. A request method
 * calls Prepare for the common options, adds its own options and callbacks, and runs the transfer;
 * Run picks a plain easy transfer or, with abort set, a multi handle that another thread can wake.
 * Reply, file and fetch callbacks work on structs on the request method's stack, so the handle's
 * pointers to them are good only during that call. Results are left in lastCode and httpStatus.
 */
#include "core/base/CurlHttpClient.h"

#include "common/util/CppFile.h"
#include "common/util/CurlLibrary.h"
#include "common/util/FsOperations.h"
#include "common/util/OHelperFile.h"
#include "core/base/CurlAbort.h"
#include "core/base/LogWriter.h"

#include <algorithm>

#include <cctype>
#include <cstdio>
#include <memory>

// The header gives these codes as plain numbers, 63 and 42; a mismatch with libcurl's own values
// stops the build here.
static_assert(CurlHttpClient::kTooLarge == CURLE_FILESIZE_EXCEEDED, "libcurl's code");
static_assert(CurlHttpClient::kAborted == CURLE_ABORTED_BY_CALLBACK, "libcurl's code");

namespace {

// The longest wait of an abortable transfer for its sockets; libcurl's own
// timers shorten it, and an abort wakes it.
constexpr int kPollMs = 10000;

// libcurl's functions, for what runs only on a handle that Prepare made, so
// with libcurl loaded.
const OHelper::CurlLibrary& lib()
{
    return *OHelper::LoadCurl();
}

// How much of a body may still come.
struct BodyCap {
    // Zero or less means no cap and is stored as -1, because a left of 0 has to mean that the cap
    // is used up.
    explicit BodyCap(long long maxBytes) : left(maxBytes > 0 ? maxBytes : -1) {}

    // False, and exceeded, when n more bytes would pass the cap.
    bool take(size_t n)
    {
        if (left < 0)
            return true;
        // With a cap of 10, blocks of 6 and 4 pass and leave 0; one more byte is refused and sets
        // exceeded, with left unchanged.
        if (static_cast<long long>(n) > left) {
            exceeded = true;
            return false;
        }
        left -= static_cast<long long>(n);
        return true;
    }

    long long left; // negative: no cap
    bool exceeded = false;
};

// A reply and how much of it may still come.
struct ReplySink {
    // May be null: the body is then counted against the cap and dropped.
    std::string* reply;
    BodyCap cap;
    // Needed only to look up the announced length; UploadFile leaves it null, and its reply grows
    // without a reservation.
    CURL* curl = nullptr;
    bool reserved = false;
};

// Room for a reply of announced length, taken once: a large reply then grows
// in place instead of being copied at each doubling. Room never goes past the
// cap, nor past kMostReserved for an announcement alone.
void reserveAnnounced(ReplySink& sink)
{
    constexpr curl_off_t kMostReserved = 256 * 1024 * 1024;
    // Set before the lookup, so that a reply without an announced length is not asked about again
    // at each block.
    sink.reserved = true;
    curl_off_t announced = -1;
    if (!sink.curl ||
        lib().easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK ||
        announced <= 0)
        return;
    if (sink.cap.left >= 0)
        announced = std::min<curl_off_t>(announced, sink.cap.left);
    // An announced 1 GiB with no cap reserves 256 MiB; the string grows past that only as data
    // really arrives.
    announced = std::min(announced, kMostReserved);
    sink.reply->reserve(sink.reply->size() + static_cast<size_t>(announced));
}

// Returning less than the block's size makes libcurl end the transfer with CURLE_WRITE_ERROR.
size_t appendToString(char* data, size_t size, size_t count, void* user)
{
    ReplySink& sink = *static_cast<ReplySink*>(user);
    const size_t bytes = size * count;
    if (!sink.cap.take(bytes))
        return 0;
    if (sink.reply) {
        if (!sink.reserved)
            reserveAnnounced(sink);
        sink.reply->append(data, bytes);
    }
    return bytes;
}

size_t discardData(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// A download's file and how much of it may still come.
struct FileSink {
    FILE* file;
    BodyCap cap;
};

// A short fwrite, as on a full disk, and a block past the cap both return less than was offered,
// which ends the transfer.
size_t writeToFile(char* data, size_t size, size_t count, void* user)
{
    FileSink& sink = *static_cast<FileSink*>(user);
    const size_t bytes = size * count;
    return sink.cap.take(bytes) ? std::fwrite(data, 1, bytes, sink.file) : 0;
}

// The scheme, host and port of a URL, the port filled in; empty when it
// cannot be parsed (or libcurl cannot be loaded).
std::string originOf(const std::string& url)
{
    const OHelper::CurlLibrary* curl = OHelper::LoadCurl();
    if (!curl)
        return std::string();
    std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl->url(), curl->url_cleanup);
    if (!parsed || curl->url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::string();
    // Scheme HTTPS, host Host and no port give "https|host|443|", the same as a URL that names
    // port 443. Lower case is used because scheme and host do not depend on case.
    std::string origin;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        if (curl->url_get(parsed.get(), part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) !=
            CURLUE_OK)
            return std::string();
        std::string value = text;
        curl->free(text);
        for (char& c : value)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        origin += value + '|';
    }
    return origin;
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* user)
{
    FILE* file = static_cast<FILE*>(user);
    const size_t n = std::fread(buffer, 1, size * count, file);
    // libcurl takes 0 as the end of the data, so a read error is reported as an abort instead of
    // passing for the end of the file.
    return n == 0 && std::ferror(file) ? CURL_READFUNC_ABORT : n;
}

// Borrows both functions from Fetch's parameters, so it must not outlive that call.
struct FetchContext {
    const std::function<bool(const char*, size_t)>* sink;
    const std::function<bool()>* keepGoing;
    BodyCap cap;

    bool goOn() const { return !*keepGoing || (*keepGoing)(); }
};

size_t fetchBlock(char* data, size_t size, size_t count, void* user)
{
    auto* context = static_cast<FetchContext*>(user);
    const size_t n = size * count;
    // The order matters: a block past the cap never reaches the sink, and keepGoing is asked
    // before the block is handed over. A false from any of the three returns 0 and stops the
    // transfer.
    return context->cap.take(n) && context->goOn() && (*context->sink)(data, n) ? n : 0;
}

int fetchProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, the same code as
    // kAborted.
    return static_cast<const FetchContext*>(user)->goOn() ? 0 : 1;
}

// libcurl calls this to go back in the file when the body has to be sent again, as after some
// redirects.
int seekFile(void* user, curl_off_t offset, int origin)
{
    return fseeko(static_cast<FILE*>(user), offset, origin) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Sets one option; a failure is kept as the client's last code.
class OptionSetter {
public:
    OptionSetter(CURL* curl, int& lastCode) : m_curl(curl), m_lastCode(lastCode) {}

    // The option value travels as a variadic argument, so T has to be exactly the type libcurl
    // reads: hence 1L, the casts to long and curl_off_t at the callers.
    template <typename T> OptionSetter& set(CURLoption option, T value)
    {
        // After the first failure the later calls do nothing, so lastCode keeps the first error
        // and one ok() at the end covers the whole chain.
        if (m_ok) {
            const CURLcode rc = lib().easy_setopt(m_curl, option, value);
            if (rc != CURLE_OK) {
                m_lastCode = rc;
                m_ok = false;
            }
        }
        return *this;
    }
    bool ok() const { return m_ok; }

private:
    CURL* m_curl;
    int& m_lastCode;
    bool m_ok = true;
};

bool setProxy(OptionSetter& options, const CurlProxySettings& proxy)
{
    if (!proxy.enabled)
        return options.set(CURLOPT_PROXY, "").ok(); // no proxy from the environment either
    // With this proxy type libcurl resolves the target's host name itself and gives the proxy an
    // address.
    options.set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5))
        .set(CURLOPT_PROXY, proxy.host.c_str())
        .set(CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    // Credentials are sent only as a pair; a user name without a password is left out.
    if (!proxy.user.empty() && !proxy.password.empty()) {
        options.set(CURLOPT_PROXYUSERNAME, proxy.user.c_str())
            .set(CURLOPT_PROXYPASSWORD, proxy.password.c_str());
    }
    return options.ok();
}

bool setTls(OptionSetter& options, const CurlTlsSettings& tls)
{
    // VERIFYPEER checks the certificate's chain and VERIFYHOST the name in it, where 2 asks for a
    // match; one setting switches both.
    options.set(CURLOPT_SSL_VERIFYPEER, tls.verify ? 1L : 0L)
        .set(CURLOPT_SSL_VERIFYHOST, tls.verify ? 2L : 0L);
    if (!tls.caFile.empty())
        options.set(CURLOPT_CAINFO, tls.caFile.c_str());
    return options.ok();
}

} // namespace

void CurlHttpClient::HandleDeleter::operator()(void* handle) const
{
    // unique_ptr calls its deleter only for a non-null handle, so libcurl is loaded by the time
    // lib() is used here.
    lib().easy_cleanup(static_cast<CURL*>(handle));
}

bool CurlHttpClient::GlobalInit()
{
    const OHelper::CurlLibrary* curl = OHelper::LoadCurl();
    return curl && curl->global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void CurlHttpClient::GlobalCleanup()
{
    if (const OHelper::CurlLibrary* curl = OHelper::LoadCurl())
        curl->global_cleanup();
}

// This and the setters below change process-wide settings that Prepare reads for each request: a
// change counts from the next request on, not for one already running.
void CurlHttpClient::EnableProxy(bool enable)
{
    CurlHttpSettings::Instance().EnableProxy(enable);
}

void CurlHttpClient::SetProxy(const std::string& host, int port, const std::string& user,
                              const std::string& password)
{
    CurlHttpSettings::Instance().SetProxy(host, port, user, password);
}

CurlProxySettings CurlHttpClient::GetProxy()
{
    return CurlHttpSettings::Instance().Proxy();
}

void CurlHttpClient::SetVerifyTls(bool verify)
{
    CurlHttpSettings::Instance().SetVerifyTls(verify);
}

void CurlHttpClient::SetCaFile(const std::string& path)
{
    CurlHttpSettings::Instance().SetCaFile(path);
}

CurlHttpClient::CurlHttpClient() = default;

CurlHttpClient::~CurlHttpClient()
{
    Cleanup();
}

void CurlHttpClient::Cleanup()
{
    m_handle.reset();
}

bool CurlHttpClient::Prepare()
{
    // Dropping the old handle first also drops its options and its pointers to the last request's
    // sinks, and leaves no handle behind if loading libcurl fails.
    Cleanup();
    if (!OHelper::LoadCurl()) {
        lastCode = CURLE_FAILED_INIT;
        LogWriter::WriteError("HTTP request not made: " + OHelper::CurlLoadError());
        return false;
    }
    m_handle.reset(lib().easy_init());
    if (!m_handle) {
        lastCode = CURLE_FAILED_INIT;
        return false;
    }
    OptionSetter options(Curl(), lastCode);
    // NOSIGNAL keeps libcurl from using signals for name lookup time-outs, which would disturb a
    // process with several threads.
    options.set(CURLOPT_NOSIGNAL, 1L)
        .set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs))
        .set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
    // libcurl copies string options such as these, so the settings' strings need not outlive the
    // calls.
    if (!setTls(options, CurlHttpSettings::Instance().Tls()))
        return false;
    if (!setProxy(options, CurlHttpSettings::Instance().Proxy()))
        return false;
    // URLs may come from servers: never let them reach local files or other schemes.
    options.set(CURLOPT_VERBOSE, 0L)
        .set(CURLOPT_PROTOCOLS_STR, protocols.c_str())
        .set(CURLOPT_REDIR_PROTOCOLS_STR, protocols.c_str())
        .set(CURLOPT_URL, url.c_str())
        .set(CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    // An announced length past the cap fails before the body comes.
    if (maxBytes > 0)
        options.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    return options.ok();
}

bool CurlHttpClient::SameOrigin(const std::string& a, const std::string& b)
{
    const std::string origin = originOf(a);
    // URLs that cannot be parsed give an empty origin; without the first test two of them would
    // count as equal.
    return !origin.empty() && origin == originOf(b);
}

void* CurlHttpClient::Curl() const
{
    return m_handle.get();
}

int CurlHttpClient::Run()
{
    // easy_perform blocks and cannot be woken from another thread, so a client with abort set
    // takes the multi handle path.
    if (abort)
        return RunAbortable();
    return lib().easy_perform(Curl());
}

int CurlHttpClient::RunAbortable()
{
    std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(lib().multi_init(), lib().multi_cleanup);
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    // Attached before the transfer starts: from here on an Abort finds the handle and wakes it,
    // while an earlier one makes Attach refuse.
    if (!abort->Attach(multi.get()))
        return CURLE_ABORTED_BY_CALLBACK;
    CURL* curl = static_cast<CURL*>(Curl());
    int result = lib().multi_add_handle(multi.get(), curl) == CURLM_OK ? CURLE_OK : CURLE_FAILED_INIT;
    for (int running = 1; result == CURLE_OK;) {
        if (lib().multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        // No running transfer means that it has ended, well or badly. multi_perform reports only
        // trouble with the multi handle, so the transfer's own result is read from the message
        // queue.
        if (running == 0) {
            int left = 0;
            CURLMsg* message = lib().multi_info_read(multi.get(), &left);
            result = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
            break;
        }
        // Abort wakes the wait; the flag is read after it, so none is missed.
        if (abort->Aborted() || lib().multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr) != CURLM_OK ||
            abort->Aborted())
            result = CURLE_ABORTED_BY_CALLBACK;
    }
    // Detach has to come before the multi handle is freed on return, or Abort could wake a freed
    // handle. The easy handle is taken out too, as it lives on for Perform's status query.
    abort->Detach(multi.get());
    lib().multi_remove_handle(multi.get(), curl);
    return result;
}

bool CurlHttpClient::Perform()
{
    // Reset first, so that a transfer that gets no answer does not show the status of the one
    // before.
    httpStatus = 0;
    lastCode = Run();
    // Asked for after a failure too: a transfer that broke off in the body still has its status.
    lib().easy_getinfo(Curl(), CURLINFO_RESPONSE_CODE, &httpStatus);
    return lastCode == CURLE_OK;
}

bool CurlHttpClient::PerformForBody()
{
    if (!Perform())
        return false;
    // A redirect not followed is no body either.
    if (httpStatus < 200 || httpStatus > 299) {
        // With followRedirects off, libcurl ends a 302 with CURLE_OK; this makes it a failure, and
        // httpStatus still tells the caller 302.
        lastCode = CURLE_HTTP_RETURNED_ERROR;
        return false;
    }
    return true;
}

bool CurlHttpClient::Post(const std::string& body, std::string* reply)
{
    lastCode = 0;
    if (!Prepare())
        return false;
    ReplySink sink{reply, BodyCap(maxBytes), static_cast<CURL*>(Curl())};
    OptionSetter options(Curl(), lastCode);
    // libcurl keeps the pointer to body without copying it and measures it up to the terminating
    // zero, so body has to be text without zero bytes.
    options.set(CURLOPT_POST, 1L)
        .set(CURLOPT_POSTFIELDS, body.c_str())
        .set(CURLOPT_WRITEFUNCTION, &appendToString)
        .set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    // Perform, not PerformForBody: an HTTP error status still returns true with the server's text
    // in reply, and callers that care look at httpStatus.
    const bool ok = options.ok() && Perform();
    // A refused block reaches lastCode as a write error; the flag tells that the cap was the
    // cause.
    if (sink.cap.exceeded)
        lastCode = kTooLarge;
    return ok;
}

bool CurlHttpClient::UploadFile(std::string* reply, const std::string& localPath)
{
    lastCode = 0;
    // Has to be set before Prepare, which passes it to libcurl. It also stays in force for this
    // client's later requests.
    timeoutMs = kTransferTimeoutMs;
    if (!Prepare())
        return false;
    CppFile file;
    if (!file.Open(localPath, "rb")) {
        lastCode = kFileError;
        return false;
    }
    const std::string fileName = OHelper::GetFileName(localPath);
    const curl_off_t fileSize = static_cast<curl_off_t>(OHelper::GetFileSize(localPath));
    CURL* curl = Curl();
    // Declared after file, so that on every return the form is freed before the file it reads from
    // is closed.
    std::unique_ptr<curl_mime, void (*)(curl_mime*)> form(lib().mime_init(curl), lib().mime_free);
    curl_mimepart* part = form ? lib().mime_addpart(form.get()) : nullptr;
    // The part is streamed through readFromFile rather than loaded into memory; the null free
    // callback leaves closing the file to CppFile.
    if (!part || lib().mime_name(part, "file") != CURLE_OK ||
        lib().mime_filename(part, fileName.c_str()) != CURLE_OK ||
        lib().mime_data_cb(part, fileSize, &readFromFile, &seekFile, nullptr, file.GetHandle()) != CURLE_OK) {
        lastCode = kFormError;
        return false;
    }
    ReplySink sink{reply, BodyCap(maxBytes)};
    OptionSetter options(curl, lastCode);
    options.set(CURLOPT_MIMEPOST, form.get())
        .set(CURLOPT_WRITEFUNCTION, &appendToString)
        .set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    const bool ok = options.ok() && Perform();
    Cleanup(); // the handle refers to the form; let it go first
    return ok;
}

bool CurlHttpClient::DownloadFile(const std::string& localPath)
{
    lastCode = 0;
    timeoutMs = kTransferTimeoutMs;
    if (!Prepare())
        return false;
    // Written under a fresh name beside the target and moved over it only
    // once complete: a failed download leaves the old file as it was.
    const std::string partial = OHelper::fs::partial_path(localPath);
    CppFile file;
    if (!file.Open(partial, "wb")) {
        lastCode = kFileError;
        return false;
    }
    FileSink sink{file.GetHandle(), BodyCap(maxBytes)};
    OptionSetter options(Curl(), lastCode);
    // An error status is a failed download, not a file holding the error page.
    options.set(CURLOPT_FAILONERROR, 1L)
        .set(CURLOPT_WRITEFUNCTION, &writeToFile)
        .set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    bool ok = options.ok() && PerformForBody();
    // fwrite may leave the last bytes in stdio's buffer, so a full disk can show up only at this
    // flush. It is checked before the old file is replaced.
    if (ok && std::fflush(file.GetHandle()) != 0) {
        lastCode = CURLE_WRITE_ERROR;
        ok = false;
    }
    file.Close();
    if (ok && !OHelper::fs::replace_file(OHelper::fs::path(partial), OHelper::fs::path(localPath))) {
        lastCode = kFileError;
        ok = false;
    }
    if (!ok)
        std::remove(partial.c_str());
    return ok;
}

bool CurlHttpClient::Fetch(const std::function<bool(const char*, size_t)>& sink,
                           const std::function<bool()>& keepGoing)
{
    lastCode = 0;
    if (!Prepare())
        return false;
    FetchContext context{&sink, &keepGoing, BodyCap(maxBytes)};
    OptionSetter options(Curl(), lastCode);
    // FAILONERROR stops a status of 400 or more before its body reaches the sink, while the 2xx
    // check in PerformForBody comes only after the transfer.
    options.set(CURLOPT_FAILONERROR, 1L)
        .set(CURLOPT_WRITEFUNCTION, &fetchBlock)
        .set(CURLOPT_WRITEDATA, static_cast<void*>(&context))
        .set(CURLOPT_NOPROGRESS, 0L)
        .set(CURLOPT_XFERINFOFUNCTION, &fetchProgress)
        .set(CURLOPT_XFERINFODATA, static_cast<void*>(&context))
        .set(CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes)
        .set(CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
    const bool ok = options.ok() && PerformForBody();
    // Sets a body over the cap apart from a sink that returned false, as both end in the same
    // write error.
    if (context.cap.exceeded)
        lastCode = kTooLarge;
    return ok;
}

int64_t CurlHttpClient::GetContentLength()
{
    if (!Prepare())
        return -1;
    CURL* curl = Curl();
    OptionSetter options(curl, lastCode);
    // CURLOPT_HEADER sends the headers to the write callback, and libcurl's default one would
    // print them to standard output.
    options.set(CURLOPT_NOBODY, 1L).set(CURLOPT_HEADER, 1L).set(CURLOPT_WRITEFUNCTION, &discardData);
    if (!options.ok() || Run() != CURLE_OK)
        return -1;
    // libcurl also gives -1 when the server announced no length, so the value can be returned as
    // it is.
    curl_off_t length = -1;
    lastCode = lib().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return static_cast<int64_t>(length);
}
