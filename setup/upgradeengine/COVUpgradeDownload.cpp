// The download stage: the second check, the transfer with retries and the
// digest check.
#include "setup/upgradeengine/COVUpgrade.h"

#include "common/util/CSMd5.h"
#include "core/base/CurlHttpClient.h"
#include "core/base/SecretMask.h"
#include "setup/platform/SetupFiles.h"
#include "setup/upgradeengine/PackageSignature.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

const char kTag[] = "COVUpgrade::thd_run_download";
constexpr std::chrono::milliseconds kRetryWait{1000};
// A transfer that moves less than this for the time below has stalled.
constexpr long kLowSpeedBytes = 512;
constexpr long kLowSpeedSeconds = 60;
constexpr size_t kMaxNameLength = 255;
constexpr size_t kWriteBuffer = 1 << 20;
constexpr size_t kReadBlock = 1 << 20;
constexpr long long kMaxSignatureBytes = 4096;

// The local name of a download: the URL's last path segment without query or
// fragment, characters that could change a path replaced; "" when none is left.
std::string safeFileName(const std::string& url)
{
    // "dir/b.zip?x=1" becomes "b.zip?x=1" here and "b.zip" on the next line.
    std::string name = url.substr(url.rfind('/') + 1);
    name = name.substr(0, name.find_first_of("?#"));
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == 0x7f)
            c = '_';
    }
    // The two dot names would mean a folder instead of a file in it. The empty result makes
    // DownloadTarget refuse the address.
    if (name == "." || name == ".." || name.size() > kMaxNameLength)
        return std::string();
    return name;
}

// Beside the package: its URL with ".sig" added to the path.
std::string signatureUrl(const std::string& url)
{
    // Without a query or fragment find_first_of gives npos, which the second substr would reject
    // with an exception; min turns it into the end of the text. "a.zip?x=1" becomes
    // "a.zip.sig?x=1", and "a.zip" becomes "a.zip.sig".
    const size_t end = std::min(url.find_first_of("?#"), url.size());
    return url.substr(0, end) + ".sig" + url.substr(end);
}

bool hasScheme(const std::string& url, const char* scheme)
{
    const size_t length = std::char_traits<char>::length(scheme);
    return url.size() > length && ::strncasecmp(url.c_str(), scheme, length) == 0;
}

} // namespace

void COVUpgrade::Download(int retries)
{
    const char tag[] = "COVUpgrade::Download";
    Log(tag, "[retry]:%d", retries);
    if (LocalVersion().empty()) {
        Log(tag, "m_strLocalAppVer empty");
        return;
    }
    if (m_thdDownload.State() != 0) {
        Log(tag, "thread is running");
        return;
    }
    {
        // Cleared before the worker starts, so that a file from an earlier download cannot pass
        // for the result of this one.
        std::lock_guard<std::mutex> lock(m_lock);
        m_bPack = false;
        m_strFilePath.clear();
        m_verifiedFile = setup::UniqueFd();
        m_strFileSha256.clear();
    }
    // Cancel leaves this event set; without the reset the first wait between retries would end at
    // once and the download would give up after one failure.
    m_hDownloadCancel.Reset();
    m_thdDownload.Start(this, &COVUpgrade::thd_run_download, retries);
}

// Makes a check of its own instead of relying on an earlier GetUpgradeType, so address and digest
// come from the same reply. The value sent with evt_dl_done is 0 for a completed transfer or when
// no update is offered, and 1 otherwise.
int COVUpgrade::thd_run_download(int retries)
{
    Log(kTag, "begin");
    int result = 1;
    int type = upg_none;
    std::string url;
    std::string version;
    UpgradeInfo info;
    const std::string local = LocalVersion();
    if (!parse_upg_info(local.c_str(), &type, &url, &version, &info)) {
        Emit(evt_error, err_check);
        Log(kTag, "parse_upg_info err");
        // A failed check can still have set a type, for example upg_pack without a package
        // address. Going back to upg_none skips VerifyDownload, which would have no file to look
        // at.
        type = upg_none;
    } else if (type == upg_none) {
        Log(kTag, "parse_upg_info utype = upg_none");
        result = 0;
    } else {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_strNewVer = version;
        }
        Emit(evt_version, 0, version);
        Log(kTag, "dl url:%s", MaskSecrets(url).c_str());
        std::string path;
        if (DownloadTarget(url, path)) {
            // The digest of this thread's own check: without one nothing is fetched.
            const std::string& expected = type == upg_pack ? info.msiMd5 : info.zipMd5;
            // Stays -1 when the reply has no digest, so result remains 1.
            int last = -1;
            int made = 0;
            if (expected.empty())
                Log(kTag, "no md5 in the reply, nothing downloaded");
            else
                last = DownloadAttempts(url, path, retries, made);
            if (last == 0)
                result = 0;
            Log(kTag, "DownloadFile [%s] [%s] [dr]:%d [retry]:%d", MaskSecrets(url).c_str(), path.c_str(),
                last, made);
            std::lock_guard<std::mutex> lock(m_lock);
            // Stored after a failed transfer too: VerifyDownload then finds the partial file, and
            // deletes it when the digest does not match.
            m_strFilePath = path;
            m_bPack = type == upg_pack;
        } else {
            type = upg_none;
        }
    }
    // Sent on failure as well: 100 tells that the transfer stage is over, not that it succeeded.
    Emit(evt_dl_progress, 100);
    // When verification fails, evt_error has already been raised and the worker ends without
    // evt_dl_done.
    if (type != upg_none && !VerifyDownload(type, type == upg_pack ? info.msiMd5 : info.zipMd5, url))
        return 1;
    Emit(evt_dl_done, result);
    Log(kTag, "end [r]:%d", result);
    return 0;
}

// Refuses an address without a usable file name or with a scheme that is not allowed before it
// creates a folder. Each refusal raises its own evt_error, and path is set only on success.
bool COVUpgrade::DownloadTarget(const std::string& url, std::string& path)
{
    const std::string name = url.rfind('/') == std::string::npos ? std::string() : safeFileName(url);
    if (name.empty()) {
        Emit(evt_error, err_check);
        Log(kTag, "dl url err");
        return false;
    }
    // Nothing but verified TLS unless app.cfg allows plain http.
    if (!hasScheme(url, "https://") &&
        !(UpgradeSettings::Read(m_env.programFolder).allowHttp && hasScheme(url, "http://"))) {
        Emit(evt_error, err_check);
        Log(kTag, "dl url refused, not https");
        return false;
    }
    const std::string data = UserDataFolder();
    const std::string folder = data.empty() ? std::string() : data + "/orvan/temp/";
    if (folder.empty() || !setup::MakeDirs(folder)) {
        Emit(evt_error, err_temp_dir);
        Log(kTag, "makedir [%s] err", folder.c_str());
        return false;
    }
    path = folder + name;
    return true;
}

// retries counts the tries after the first: with 3 there are up to four transfers, with 0 just
// one. made tells the caller how many of the extra ones were begun.
int COVUpgrade::DownloadAttempts(const std::string& url, const std::string& path, int retries, int& made)
{
    made = 0;
    for (;;) {
        if (DownloadFile(url.c_str(), path.c_str()) == 0)
            return 0;
        // The wait on the cancel event doubles as the pause between tries, so Cancel cuts it
        // short. It comes before the count is compared, so the last failure is followed by a pause
        // too.
        if (!IsDownloadRunning() || m_hDownloadCancel.Wait(kRetryWait) || made >= retries)
            return -1;
        ++made;
        // Asked again because the worker may have been told to stop during the wait.
        if (!IsDownloadRunning())
            return -1;
    }
}

bool COVUpgrade::VerifyDownload(int type, const std::string& expected, const std::string& url)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        path = m_strFilePath;
    }
    const UpgradeSettings settings = UpgradeSettings::Read(m_env.programFolder);
    std::string signature;
    // Without a key no signature is required: the value is true and nothing is fetched. A failed
    // fetch does not return early, since a wrong digest is to be reported first.
    const bool signedPackage = settings.publicKey.empty() || FetchSignature(url, settings, signature);
    // One read of the open file gives the digests and the signature's check;
    // the install later reads this same file through this descriptor.
    setup::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    PackageCheck check;
    // fstat describes the file that is already open, which the check then reads; asking by path
    // could meet another file put there meanwhile. O_NOFOLLOW above refuses a symbolic link as the
    // last part of the path, and S_ISREG leaves out folders, pipes and devices.
    const bool read = file.Valid() && ::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
                      CheckPackage(file.Get(), settings.publicKey, signature, check);
    // An empty expected digest never passes. The comparison is exact, so the reply must write the
    // digest in the same letter case as check.md5.
    bool ok = read && !expected.empty() && check.md5 == expected;
    if (!ok) {
        if (type == upg_pack)
            Log(kTag, "md5 not compare,net_msi_file md5 is %s", expected.c_str());
        else
            Log(kTag, "md5 not compare,net_zip_file md5 is %s", expected.c_str());
    } else if (!settings.publicKey.empty() && (!signedPackage || !check.signatureOk)) {
        const std::string why = signedPackage ? check.why : "not fetched";
        Log(kTag, "signature [%s] of [%s]: %s", MaskSecrets(signatureUrl(url)).c_str(), path.c_str(),
            why.c_str());
        ok = false;
    }
    if (ok) {
        std::lock_guard<std::mutex> lock(m_lock);
        // The descriptor moves into the object instead of closing at the end of this function, and
        // the SHA-256 beside it records the content as it was checked.
        m_verifiedFile = std::move(file);
        m_strFileSha256 = check.sha256;
        return true;
    }
    if (!path.empty())
        std::remove(path.c_str());
    {
        // The lock ends with this block, before Emit, which takes the same non-recursive mutex and
        // would otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_lock);
        m_strFilePath.clear();
        m_bPack = false;
    }
    Emit(evt_error, err_md5);
    return false;
}

// Collects the reply in signature, at most 4096 bytes of it. Redirects are not followed, so the
// signature must lie at the very address derived from the package's, and a worker told to stop
// ends the fetch through the second function.
bool COVUpgrade::FetchSignature(const std::string& url, const UpgradeSettings& settings,
                                std::string& signature)
{
    CurlHttpClient http;
    http.url = signatureUrl(url);
    http.protocols = settings.allowHttp ? "http,https" : "https";
    http.followRedirects = false;
    http.maxBytes = kMaxSignatureBytes;
    http.abort = &m_abort;
    return http.Fetch(
        [&signature](const char* data, size_t size) {
            signature.append(data, size);
            return true;
        },
        [this] { return IsDownloadRunning(); });
}

int COVUpgrade::DownloadFile(const char* url, const char* localPath)
{
    if (!url || !localPath)
        return -1;
    // Read once and handed on, so that the probe and the transfer follow the same rule even if
    // app.cfg changes between them.
    const std::string protocols =
        UpgradeSettings::Read(m_env.programFolder).allowHttp ? "http,https" : "https";
    int64_t total = -1;
    {
        CurlHttpClient probe;
        probe.url = url;
        probe.protocols = protocols;
        probe.abort = &m_abort;
        total = probe.GetContentLength();
    }
    // The length is needed as the size limit, for the progress and to recognise a complete file,
    // so a server that announces none cannot be downloaded from.
    if (total <= 0)
        return -1;
    const int rc = HttpDownload(url, localPath, total, protocols);
    Log("COVUpgrade::DownloadFile", "%d", rc);
    return rc;
}

int COVUpgrade::HttpDownload(const std::string& url, const std::string& path, int64_t total,
                             const std::string& protocols)
{
    // "wb" empties the file, so each retry starts from the first byte; nothing is resumed.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return -1;
    // The buffer has to be set before the first read or write on the stream.
    std::setvbuf(file, nullptr, _IOFBF, kWriteBuffer);
    int64_t written = 0;
    bool cancelled = false;
    // Asked for each block of data and also handed to Fetch. Once cancelled is set it stays set,
    // so the result below is a failure even if the transfer itself still ends well.
    const auto running = [this, &cancelled] {
        if (!IsDownloadRunning())
            cancelled = true;
        return !cancelled;
    };
    CurlHttpClient http;
    http.url = url;
    http.protocols = protocols;
    http.followRedirects = false;
    http.timeoutMs = 0; // no limit on the whole transfer; stalls end it
    http.lowSpeedBytes = kLowSpeedBytes;
    http.lowSpeedSeconds = kLowSpeedSeconds;
    // No more than the probe announced: a lying server cannot fill the disk.
    http.maxBytes = total;
    http.abort = &m_abort;
    const bool ok = http.Fetch(
        [&](const char* data, size_t size) {
            if (!running() || std::fwrite(data, 1, size, file) != size)
                return false;
            written += static_cast<int64_t>(size);
            // total is above 0 here, as DownloadFile returns early otherwise. With 25 of 100 bytes
            // written the event carries 25.
            ReportProgress(evt_dl_progress, static_cast<double>(written) / static_cast<double>(total));
            return true;
        },
        running);
    // Closing writes out what is still in the buffer, up to 1 MiB, so a full disk may show only
    // here; the result therefore counts.
    const bool closed = std::fclose(file) == 0;
    // The last comparison catches a transfer that ended without an error but short of the
    // announced length.
    return ok && closed && !cancelled && written == total ? 0 : -1;
}

// Reads the file in blocks of 1 MiB, so its size does not matter for memory. The digest is
// compared as text, letter case included.
bool COVUpgrade::CheckFileMd5(const char* expected, const char* path)
{
    if (!expected || !path)
        return false;
    std::string digest;
    if (FILE* file = std::fopen(path, "rb")) {
        CSMd5 md5(true);
        std::vector<char> block(kReadBlock);
        size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), file)) > 0)
            md5.UpdateBytes(block.data(), static_cast<int64_t>(n));
        // fread returns 0 at the end of the file and on an error alike; after an error the digest
        // of the part read so far must not be used.
        if (!std::ferror(file))
            digest = md5.HexDigest();
        std::fclose(file);
    }
    return digest == expected;
}
