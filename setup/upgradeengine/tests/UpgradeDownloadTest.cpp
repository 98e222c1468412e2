/*
 * Tests the engine's download worker and type thread against a fake server that can fail, stall or
 * misstate a length. A typical test serves a file, offers it with OfferPatch, runs Download to its
 * end and compares the events, the requests and the file in the temporary folder. The work runs on
 * another thread, so tests wait for an event and then call Cancel, which joins that thread, before
 * they compare results. A failed probe, transfer, digest or signature shows as err_md5 without
 * evt_dl_done, an unusable address as err_check together with evt_dl_done 1.
 */
#include "UpgradeFixture.h"

#include "common/util/CSMd5.h"
#include "common/util/OHelperString.h"
#include "setup/platform/SetupFiles.h"
#include "testing/LogReader.h"
#include "testing/net/FakeHttpServer.h"

#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

namespace upgrade_download_test {

namespace {

using ovtest::FakeUpgradeServer;

// 200005 bytes in all, far more than the 1000 that one test announces.
const std::string kContent = std::string(200000, 'z') + "patch";

class UpgradeDownloadTest : public UpgradeFixture {
protected:
    // Offers 3.0.10 to 3.0.9 with the patch archive at target and that digest.
    void OfferPatch(const std::string& target, const std::string& zipMd5, int critical = 0,
                    const std::string& msiMd5 = std::string())
    {
        // A target that starts with a slash is a path on the test server; other text is offered
        // unchanged, which lets the address tests pass broken ones.
        const std::string urls = target.rfind('/', 0) == 0 ? server.url(target) : target;
        // Both addresses are the same, so critical changes only the update type and which digest
        // applies, not the file.
        server.setOffer(FakeUpgradeServer::Offer(3, 0, 10, critical, urls + "$$" + urls, zipMd5, msiMd5));
        Engine().LocalAppVer("3.0.9");
    }
    // Download and wait for its end.
    void DownloadAndWait(int retries, int timeoutMs = 20000)
    {
        // retries counts the attempts after the first, so 0 means one attempt and 3 up to four.
        Engine().Download(retries);
        ASSERT_TRUE(events.WaitFor({evt_dl_done, evt_error}, timeoutMs));
        Engine().Cancel(); // joins the worker
    }
    // The probe that asks for the length is not a GET, so counting GET counts the real transfers.
    size_t Requests(const std::string& method) const
    {
        const auto all = server.requests();
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.method == method; }));
    }
};

TEST_F(UpgradeDownloadTest, goodDownloadLandsInTheTemporaryFolder)
{
    server.serveFile("/p/patch.zip", kContent);
    OfferPatch("/p/patch.zip", OHelper::Md5Upper(kContent));
    DownloadAndWait(3);
    EXPECT_EQ((std::vector<int>{0}), events.Values(evt_dl_done));
    EXPECT_TRUE(events.Values(evt_error).empty());
    EXPECT_EQ(kContent, ovtest::readFile(DataFile("orvan/temp/patch.zip")));
    const std::vector<int> progress = events.Values(evt_dl_progress);
    ASSERT_FALSE(progress.empty());
    // Percentages may repeat but must not fall, and the last one is 100.
    EXPECT_EQ(100, progress.back());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ((std::vector<std::string>{"3.0.10"}), events.Texts(evt_version));
}

TEST_F(UpgradeDownloadTest, failingServerGetsFourAttemptsASecondApart)
{
    server.setAlwaysFail(true);
    server.serveFile("/p/patch.zip", kContent);
    OfferPatch("/p/patch.zip", OHelper::Md5Upper(kContent));
    DownloadAndWait(3);
    // Each attempt starts with a probe for the length, and here each probe fails, so four probes
    // mean one attempt plus three retries and no GET follows.
    const auto probes = server.probeTimes();
    ASSERT_EQ(4u, probes.size());
    // The engine waits a second before each retry; a loaded machine only
    // makes the gaps longer.
    for (size_t i = 1; i < probes.size(); ++i)
        EXPECT_GE(probes[i] - probes[i - 1], std::chrono::milliseconds(900)) << "before attempt " << i + 1;
    EXPECT_EQ((std::vector<int>{err_md5}), events.Values(evt_error));
    EXPECT_TRUE(events.Values(evt_dl_done).empty()); // never reported as done
    EXPECT_EQ(0u, Requests("GET"));
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"DownloadFile [", "[dr]:-1 [retry]:3"}));
}

TEST_F(UpgradeDownloadTest, serverThatFailsFirstIsRetried)
{
    server.setFailFirst(2);
    server.serveFile("/p/patch.zip", kContent);
    OfferPatch("/p/patch.zip", OHelper::Md5Upper(kContent));
    DownloadAndWait(3);
    EXPECT_EQ(3u, server.probeTimes().size());
    EXPECT_EQ((std::vector<int>{0}), events.Values(evt_dl_done));
    EXPECT_EQ(kContent, ovtest::readFile(DataFile("orvan/temp/patch.zip")));
}

TEST_F(UpgradeDownloadTest, emptyLengthIsAFailedAttempt)
{
    server.serveFile("/p/patch.zip", "");
    // The digest of empty content is correct, so the failure comes from the length of 0 and not
    // from a mismatch.
    OfferPatch("/p/patch.zip", OHelper::Md5Upper(""));
    DownloadAndWait(0);
    EXPECT_EQ(1u, server.probeTimes().size());
    EXPECT_EQ(0u, Requests("GET"));
    EXPECT_EQ((std::vector<int>{err_md5}), events.Values(evt_error));
}

struct DigestCase {
    const char* name;
    std::string zipMd5;
    std::string msiMd5;
    int critical;
    size_t gets; // downloads made
};

class UpgradeDigestTest : public UpgradeDownloadTest, public ::testing::WithParamInterface<DigestCase> {};

// A file whose digest does not match exactly is deleted, reported as err_md5
// and never as downloaded.
TEST_P(UpgradeDigestTest, mismatchFailsAndDeletesTheFile)
{
    server.serveFile("/p/patch.zip", kContent);
    OfferPatch("/p/patch.zip", GetParam().zipMd5, GetParam().critical, GetParam().msiMd5);
    DownloadAndWait(3);
    EXPECT_EQ((std::vector<int>{err_md5}), events.Values(evt_error));
    EXPECT_TRUE(events.Values(evt_dl_done).empty());
    EXPECT_FALSE(ovtest::fileExists(DataFile("orvan/temp/patch.zip")));
    EXPECT_EQ(GetParam().gets, Requests("GET"));
}

// In the package case the zip digest fits the content and the msi digest does not, so the failure
// proves that a critical offer is held against msiMd5. With no digest there is nothing to compare,
// and no GET is made.
INSTANTIATE_TEST_SUITE_P(
    Digests, UpgradeDigestTest,
    ::testing::Values(DigestCase{"lowerCaseNeverMatches", OHelper::ToLower(OHelper::Md5Upper(kContent)), "",
                                 0, 1},
                      DigestCase{"otherContent", OHelper::Md5Upper("other"), "", 0, 1},
                      DigestCase{"packageCheckedAgainstItsOwnDigest", OHelper::Md5Upper(kContent),
                                 OHelper::Md5Upper("other"), 1, 1},
                      DigestCase{"missingDigestDownloadsNothing", "", "", 0, 0}),
    [](const auto& info) { return info.param.name; });

struct UrlCase {
    const char* name;
    std::string url; // "" for the server's own
    const char* log;
};

class UpgradeUrlTest : public UpgradeDownloadTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UpgradeUrlTest, unusableUrlsFailTheCheck)
{
    // The https scheme, the loopback address and the colon take 8 + 9 + 1 = 18 characters, so
    // substr(18) leaves the port; the result names the real test server, but over plain http.
    const std::string url = GetParam().url.empty()
                                ? "http://127.0.0.1:" + server.url("").substr(18) + "/p/x.zip"
                                : GetParam().url;
    OfferPatch(url, OHelper::Md5Upper(kContent));
    DownloadAndWait(0);
    EXPECT_EQ((std::vector<int>{err_check}), events.Values(evt_error));
    // Unlike a failed transfer, an unusable address also reports evt_dl_done with 1, and the
    // server is not probed.
    EXPECT_EQ((std::vector<int>{1}), events.Values(evt_dl_done));
    EXPECT_EQ(0u, server.probeTimes().size());
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::thd_run_download\t", GetParam().log}));
}

INSTANTIATE_TEST_SUITE_P(Urls, UpgradeUrlTest,
                         ::testing::Values(UrlCase{"plainHttp", "", "dl url refused, not https"},
                                           UrlCase{"noName", "https://127.0.0.1/p/", "dl url err"},
                                           UrlCase{"parentName", "https://127.0.0.1/p/..", "dl url err"},
                                           UrlCase{"noSlash", "patch.zip", "dl url err"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(UpgradeDownloadTest, queryAndFragmentStayOutOfTheFileName)
{
    // The server must get the query, since it serves the file under the full target; the file name
    // and the log must not.
    server.serveFile("/p/patch.zip?token=s3cret", kContent);
    OfferPatch("/p/patch.zip?token=s3cret", OHelper::Md5Upper(kContent));
    DownloadAndWait(0);
    EXPECT_EQ((std::vector<int>{0}), events.Values(evt_dl_done));
    EXPECT_EQ(kContent, ovtest::readFile(DataFile("orvan/temp/patch.zip")));
    EXPECT_FALSE(ovtest::logHasLine(LogLines(), {"s3cret"}));
}

TEST_F(UpgradeDownloadTest, cancelEndsAStalledTransfer)
{
    server.setSlow(true);
    server.serveFile("/p/patch.zip", kContent);
    OfferPatch("/p/patch.zip", OHelper::Md5Upper(kContent));
    Engine().Download(3);
    // Progress proves that the transfer has begun, so Cancel hits a running transfer and not the
    // check before it.
    ASSERT_TRUE(events.WaitFor({evt_dl_progress}, 10000));
    Engine().Download(3); // the worker runs: nothing new starts
    Engine().Cancel();
    // A cancelled download may stay silent or report failure, but must not report 0.
    EXPECT_TRUE(events.Values(evt_dl_done).empty() || events.Values(evt_dl_done) == std::vector<int>{1});
    EXPECT_EQ(1u, Requests("GET"));
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::Download\tthread is running"}));
}

// The transfer takes no more than the probe announced: a server that sends
// more cannot fill the disk before the digest check.
TEST_F(UpgradeDownloadTest, aBodyLongerThanAnnouncedIsCutOff)
{
    server.serveFile("/p/patch.zip", kContent);
    // The probe reports 1000 bytes while the body has 200005.
    server.announceLength("/p/patch.zip", 1000);
    OfferPatch("/p/patch.zip", OHelper::Md5Upper(kContent));
    DownloadAndWait(0);
    EXPECT_EQ((std::vector<int>{err_md5}), events.Values(evt_error));
    EXPECT_TRUE(events.Values(evt_dl_done).empty());
    EXPECT_FALSE(ovtest::fileExists(DataFile("orvan/temp/patch.zip")));
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::DownloadFile\t-1"}));
}

// A cancel ends a check that waits for its server.
TEST_F(UpgradeDownloadTest, cancelEndsAHangingCheck)
{
    // The server takes the request and does not answer, so the check is still waiting when Cancel
    // is called.
    ovtest::HttpReply hang;
    hang.stall = true;
    ovtest::FakeHttpServer silent({Ca().server().certPath, Ca().server().keyPath});
    silent.setDefaultReply(hang);
    ovtest::writeFile(ProgramFile("config/app.cfg"), "{\"cms_url\": \"" + silent.url("/cms") +
                                                         "\", \"tls_ca_file\": \"" + Ca().caCertPath() + "\"}");
    Engine().LocalAppVer("3.0.9");
    Engine().GetUpgradeType();
    // Waiting for the request makes sure that the check is under way before it is cancelled.
    ASSERT_TRUE(silent.waitForRequests(1, 20000));
    Engine().Cancel();
    // The cancelled check still reports its type, upg_none, so a caller waiting for evt_type gets
    // an answer.
    EXPECT_EQ((std::vector<int>{upg_none}), events.Values(evt_type));
    silent.stop();
}

// Each run writes a log; those of older runs are pruned to the newest few.
TEST_F(UpgradeDownloadTest, oldLogsArePruned)
{
    const std::string folder = home.path() + "/Documents/orvan/sys/log/";
    ASSERT_TRUE(setup::MakeDirs(folder));
    // Days 10 to 29 make 20 old logs. Ten logs are kept, the new one among them, so days 21 to 29
    // survive and 10 to 20 go.
    for (int day = 10; day < 30; ++day)
        ovtest::writeFile(folder + "im_upg_2020-01-" + std::to_string(day) + " 00-00-00.log", "old");
    // A file that is no update log must survive the pruning.
    ovtest::writeFile(folder + "notes.txt", "mine");
    Engine();
    // The list is compared in name order: the new log has a later date than 2020 and follows the
    // old ones, notes.txt comes last.
    std::vector<std::string> expected{"im_upg_2020-01-21 00-00-00.log"};
    for (int day = 22; day < 30; ++day)
        expected.push_back("im_upg_2020-01-" + std::to_string(day) + " 00-00-00.log");
    expected.push_back(Engine().LogPath().substr(folder.size()));
    expected.push_back("notes.txt");
    EXPECT_EQ(expected, ovtest::listFolder(folder));
}

// An EC key pair made at run time: its public half as PEM, and signatures by it.
class SigningKey {
public:
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free) {}
    std::string PublicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), m_key.get());
        char* data = nullptr;
        // data points into the BIO's own buffer, so it is copied into the string before bio is
        // freed.
        const long size = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<size_t>(size));
    }
    // As "openssl dgst -sha256 -sign" makes it.
    std::string Sign(const std::string& bytes) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        size_t size = 0;
        EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, m_key.get());
        // The first call, without a buffer, only gives the greatest size a signature can have; the
        // second writes it and sets size to what was used. An EC signature varies in length, hence
        // the resize.
        EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        std::string signature(size, '\0');
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&signature[0]), &size,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        signature.resize(size);
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

struct SignatureCase {
    const char* name;
    bool keySet;    // app.cfg names the public key
    int signer;     // 0 none served, 1 the key of app.cfg, 2 another key
    bool installs;  // the download counts
    const char* log;
};

class UpgradeSignatureTest : public UpgradeDownloadTest, public ::testing::WithParamInterface<SignatureCase> {};

// With a public key in app.cfg, only a package whose detached signature beside
// it verifies with that key counts; the reply's digest alone does not.
TEST_P(UpgradeSignatureTest, aPackageCountsOnlyWithItsSignature)
{
    const SignatureCase& c = GetParam();
    // Fresh keys for each case; both are P-256, so the wrong signer fails by key and not by kind
    // or size.
    const SigningKey ours;
    const SigningKey other;
    // The PEM has line breaks, so it is quoted as a JSON string before it goes into app.cfg.
    if (c.keySet)
        WriteAppCfg(", \"update_public_key\": " + Json::valueToQuotedString(ours.PublicPem().c_str()));
    server.serveFile("/p/patch.zip", kContent);
    if (c.signer)
        server.serveFile("/p/patch.zip.sig", (c.signer == 1 ? ours : other).Sign(kContent));
    // The digest fits in every case, so the signature alone decides.
    OfferPatch("/p/patch.zip", OHelper::Md5Upper(kContent));
    DownloadAndWait(0);
    EXPECT_EQ(c.installs ? std::vector<int>{0} : std::vector<int>{}, events.Values(evt_dl_done));
    EXPECT_EQ(c.installs ? std::vector<int>{} : std::vector<int>{err_md5}, events.Values(evt_error));
    EXPECT_EQ(c.installs, ovtest::fileExists(DataFile("orvan/temp/patch.zip")));
    // With a key set the signature is asked for once, even when none is served; without a key it
    // is not asked for.
    size_t asked = 0;
    for (const auto& request : server.requests())
        asked += request.target == "/p/patch.zip.sig" ? 1 : 0;
    EXPECT_EQ(c.keySet ? 1u : 0u, asked);
    if (*c.log) {
        EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::thd_run_download\tsignature [", c.log}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, UpgradeSignatureTest,
    ::testing::Values(SignatureCase{"signed", true, 1, true, ""},
                      SignatureCase{"signedByAnotherKey", true, 2, false, "the signature does not verify"},
                      SignatureCase{"unsigned", true, 0, false, "not fetched"},
                      SignatureCase{"noKeyAsksForNone", false, 0, true, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(UpgradeDownloadTest, withoutVersionNothingStarts)
{
    // LocalAppVer is not called here, so both calls log the empty version and return without an
    // event.
    Engine().Download(3);
    Engine().GetUpgradeType();
    Engine().Cancel();
    EXPECT_TRUE(events.All().empty());
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::Download\tm_strLocalAppVer empty"}));
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::GetUpgradeType\tm_strLocalAppVer empty"}));
}

TEST_F(UpgradeDownloadTest, typeThreadReportsTypeAndVersion)
{
    // critical 1 turns the newer version into upg_pack.
    OfferPatch("/p/patch.zip", OHelper::Md5Upper(kContent), 1);
    Engine().GetUpgradeType();
    ASSERT_TRUE(events.WaitFor({evt_version}, 10000));
    Engine().Cancel();
    EXPECT_EQ((std::vector<int>{upg_pack}), events.Values(evt_type));
    EXPECT_EQ((std::vector<std::string>{"3.0.10"}), events.Texts(evt_version));
}

} // namespace

} // namespace upgrade_download_test
