/*
 * Checks the test certificate authority with OpenSSL itself, so that its files are judged as a TLS
 * client would judge them. Certificates are loaded back from the PEM paths the authority hands
 * out, verified against a CA file, and asked which hosts they name. Chain and host name are
 * separate checks in OpenSSL, which is why the cases carry an expected result for each. Other
 * tests cover the private key, the separation of two authorities, and an authority made again from
 * its folder.
 */
#include "testing/net/TestCa.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace test_ca_test {
namespace {

using namespace ovtest;

namespace {

// Gives a null pointer when the file cannot be opened or holds no certificate, so callers assert
// on it before use. The returned pointer owns the certificate and frees it with X509_free.
std::unique_ptr<X509, decltype(&X509_free)> loadCert(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r");
    X509* cert = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
    if (f)
        std::fclose(f);
    return {cert, &X509_free};
}

// X509_V_OK or the verification error of cert against the CA file.
int verify(const std::string& caPath, X509* cert)
{
    X509_STORE* store = X509_STORE_new();
    X509_STORE_load_file(store, caPath.c_str());
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    // The last argument passes no intermediate certificates, so the chain has to be built from the
    // certificate and the CA file alone.
    X509_STORE_CTX_init(ctx, store, cert, nullptr);
    // The error code lives in the context, so it is read before the context is freed.
    int result = X509_verify_cert(ctx) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    return result;
}

// verifyResult is the outcome of the chain check alone; matchesLocalhost is expected of both the
// name "localhost" and the address 127.0.0.1.
struct CertCase {
    const char* name;
    TestCa::Kind kind;
    int verifyResult;
    bool matchesLocalhost;
};

class TestCaKinds : public ::testing::TestWithParam<CertCase> {};

} // namespace

TEST_P(TestCaKinds, issuesCertificateOfTheAskedKind)
{
    TestCa ca;
    TestCa::ServerCert issued = ca.issue(GetParam().kind);
    auto cert = loadCert(issued.certPath);
    ASSERT_TRUE(cert);
    EXPECT_EQ(verify(ca.caCertPath(), cert.get()), GetParam().verifyResult);
    // A length of 0 lets OpenSSL measure the name itself.
    bool host = X509_check_host(cert.get(), "localhost", 0, 0, nullptr) == 1;
    bool ip = X509_check_ip_asc(cert.get(), "127.0.0.1", 0) == 1;
    EXPECT_EQ(host, GetParam().matchesLocalhost);
    EXPECT_EQ(ip, GetParam().matchesLocalhost);
}

// Each faulty kind fails in one way only: the expired and self-signed ones still name localhost,
// and the one for the wrong host still verifies with X509_V_OK.
INSTANTIATE_TEST_SUITE_P(TestCaTest, TestCaKinds,
                         ::testing::Values(CertCase{"valid", TestCa::Kind::Valid, X509_V_OK, true},
                                           CertCase{"expired", TestCa::Kind::Expired,
                                                    X509_V_ERR_CERT_HAS_EXPIRED, true},
                                           CertCase{"wrongHost", TestCa::Kind::WrongHost, X509_V_OK, false},
                                           CertCase{"selfSigned", TestCa::Kind::SelfSigned,
                                                    X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TestCaTest, defaultServerCertificateAndKeyAreWrittenAsPem)
{
    TestCa ca;
    auto cert = loadCert(ca.server().certPath);
    ASSERT_TRUE(cert);
    EXPECT_EQ(verify(ca.caCertPath(), cert.get()), X509_V_OK);
    FILE* f = std::fopen(ca.server().keyPath.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(key, nullptr);
    // The two files belong together only if the certificate's public key matches this private key.
    EXPECT_EQ(X509_check_private_key(cert.get(), key), 1);
    EVP_PKEY_free(key);
}

TEST(TestCaTest, twoAuthoritiesDoNotTrustEachOther)
{
    TestCa first;
    TestCa second;
    auto cert = loadCert(second.server().certPath);
    EXPECT_NE(verify(first.caCertPath(), cert.get()), X509_V_OK);
}

// A CA kept in a folder is the same CA when made again there: what the first one
// issued is trusted by the second one's certificate file, and the other way round.
TEST(TestCaTest, authorityKeptInAFolderIsTheSameWhenMadeAgainThere)
{
    TempDir keep;
    std::string firstServer;
    {
        TestCa first(keep.path());
        firstServer = keep.file("first-server.pem");
        // Copied under a name of its own, so that the second authority's work in the same folder
        // does not decide which certificate is compared.
        writeFile(firstServer, readFile(first.server().certPath));
    }
    TestCa again(keep.path());
    auto earlier = loadCert(firstServer);
    auto later = loadCert(again.server().certPath);
    ASSERT_TRUE(earlier && later);
    EXPECT_EQ(verify(again.caCertPath(), earlier.get()), X509_V_OK);
    EXPECT_EQ(verify(keep.file("ca.pem"), later.get()), X509_V_OK);
    // The counterpart: an authority made without the folder must not accept the certificate, which
    // shows that the checks above depend on the kept one.
    TestCa other;
    EXPECT_NE(verify(other.caCertPath(), later.get()), X509_V_OK);
}

TEST(TestCaTest, namedCertificateAlsoNamesTheGivenHostsAndStillLocalhost)
{
    TestCa ca;
    auto cert = loadCert(ca.issueNaming({"im.example.net"}).certPath);
    ASSERT_TRUE(cert);
    EXPECT_EQ(verify(ca.caCertPath(), cert.get()), X509_V_OK);
    EXPECT_EQ(X509_check_host(cert.get(), "im.example.net", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
    // The added names must not turn into a match for any host.
    EXPECT_NE(X509_check_host(cert.get(), "other.example.net", 0, 0, nullptr), 1);
}

} // namespace
} // namespace test_ca_test
