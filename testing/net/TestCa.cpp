/*
 * Makes P-256 keys and X.509 certificates with OpenSSL and writes them as PEM files. Both
 * constructors first obtain a CA pair, new or read from a folder, then copy its certificate into
 * the temporary folder and issue the standard server certificate, so the CA has to exist before
 * anything is issued. The public issuing methods only describe the certificate they want; the one
 * in Impl makes the key, signs and writes the files. Failed key generation, signing or file
 * opening throws.
 */
#include "testing/net/TestCa.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

namespace ovtest {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// In seconds (86400), the unit in which validity is given as an offset from now.
const long kDay = 24 * 60 * 60;

KeyPtr makeKey()
{
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
    if (!key)
        throw std::runtime_error("test CA: key generation failed");
    return key;
}

// The first -1 lets OpenSSL measure the string; the last two arguments append the entry as a new
// one, so O comes before CN.
void setName(X509_NAME* name, const char* commonName)
{
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Orvan Test"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Some values are computed from the certificates in this context: "hash" takes the subject's
    // public key, so the key must be set before extensions are added.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("test CA: bad extension");
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Borrows its strings, which must live until makeCert returns.
struct CertSpec {
    const char* commonName;
    const char* altNames; // null for a CA
    long notBefore;       // seconds from now
    long notAfter;
};

// With a null issuer the certificate names itself as issuer and is signed with its own key, as for
// the CA and the self-signed kind.
CertPtr makeCert(const CertSpec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey)
{
    // Shared by all CAs of the process, so one CA does not repeat a serial number within a run.
    static long serial = 1;
    CertPtr cert(X509_new(), &X509_free);
    // The field counts from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), spec.notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), spec.notAfter);
    X509_set_pubkey(cert.get(), key);
    setName(X509_get_subject_name(cert.get()), spec.commonName);
    X509* signer = issuer ? issuer : cert.get();
    // Copies the signer's subject, which for a self-signed certificate is the one set just above;
    // the order of these steps matters.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (spec.altNames) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_subject_alt_name, spec.altNames);
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    }
    // Signing comes last because the signature covers all the fields set before it. X509_sign
    // gives the signature's size, or 0 on failure.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        throw std::runtime_error("test CA: signing failed");
    return cert;
}

// Writes the certificate when there is one, otherwise the key, unencrypted, so that a server can
// load it without a passphrase.
void writePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        throw std::runtime_error("test CA: cannot write " + path);
    bool ok = cert ? PEM_write_X509(f, cert) == 1
                   : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    if (!ok)
        throw std::runtime_error("test CA: PEM output failed");
}

// The CA read from its two files; none when either is missing, unreadable or
// no longer valid.
bool readCa(const std::string& certPath, const std::string& keyPath, CertPtr& cert, KeyPtr& key)
{
    FILE* c = std::fopen(certPath.c_str(), "r");
    FILE* k = std::fopen(keyPath.c_str(), "r");
    if (c)
        cert.reset(PEM_read_X509(c, nullptr, nullptr, nullptr));
    if (k)
        key.reset(PEM_read_PrivateKey(k, nullptr, nullptr, nullptr));
    if (c)
        std::fclose(c);
    if (k)
        std::fclose(k);
    // A key that does not belong to the certificate counts as no CA. The comparison is positive
    // only for an end date still ahead; its error value 0 is therefore refused too.
    return cert && key && X509_check_private_key(cert.get(), key.get()) == 1 &&
           X509_cmp_current_time(X509_get0_notAfter(cert.get())) > 0;
}

} // namespace

struct TestCa::Impl {
    TempDir dir;
    // The deleter is a function pointer, so even an empty pointer has to be given one.
    KeyPtr caKey{nullptr, &EVP_PKEY_free};
    CertPtr caCert{nullptr, &X509_free};
    std::string caPath;
    ServerCert server;
    // Numbers the file names. The constructor's own certificate takes server0.pem and server0.key,
    // the next one issued server1.
    int issued = 0;

    // New key and certificate files; signed by the CA unless self-signed.
    ServerCert issue(const CertSpec& spec, bool selfSigned);
    // A new CA key and certificate.
    void makeCa();
};

void TestCa::Impl::makeCa()
{
    caKey = makeKey();
    caCert = makeCert({"Orvan Test CA", nullptr, -kDay, 30 * kDay}, caKey.get(), nullptr, nullptr);
}

TestCa::TestCa() : m_impl(std::make_unique<Impl>())
{
    m_impl->makeCa();
    m_impl->caPath = m_impl->dir.file("ca.pem");
    writePem(m_impl->caPath, m_impl->caCert.get(), nullptr);
    m_impl->server = issue(Kind::Valid);
}

TestCa::TestCa(const std::string& keepIn) : m_impl(std::make_unique<Impl>())
{
    const std::string certPath = keepIn + "/ca.pem";
    const std::string keyPath = keepIn + "/ca-key.pem";
    // A failed read may have filled one of the two, but makeCa replaces both.
    if (!readCa(certPath, keyPath, m_impl->caCert, m_impl->caKey)) {
        m_impl->makeCa();
        // Under this mask a newly created key file gets mode 0600, readable by its owner only. The
        // mask belongs to the whole process, so it is put back before the certificate is written.
        const mode_t before = ::umask(077);
        writePem(keyPath, nullptr, m_impl->caKey.get());
        ::umask(before);
        writePem(certPath, m_impl->caCert.get(), nullptr);
    }
    m_impl->caPath = m_impl->dir.file("ca.pem");
    writePem(m_impl->caPath, m_impl->caCert.get(), nullptr);
    m_impl->server = issue(Kind::Valid);
}

TestCa::~TestCa() = default;

const std::string& TestCa::caCertPath() const
{
    return m_impl->caPath;
}

const TestCa::ServerCert& TestCa::server() const
{
    return m_impl->server;
}

const std::string& TestCa::folder() const
{
    return m_impl->dir.path();
}

TestCa::ServerCert TestCa::issue(Kind kind)
{
    const char* goodNames = "DNS:localhost,IP:127.0.0.1";
    // The self-signed kind keeps this description unchanged and differs only in its signer.
    CertSpec spec{"localhost", goodNames, -kDay, 30 * kDay};
    if (kind == Kind::Expired) {
        // Valid from ten days ago until one day ago, so the end date alone makes it fail.
        spec.notBefore = -10 * kDay;
        spec.notAfter = -kDay;
    } else if (kind == Kind::WrongHost) {
        spec = {"wrong.example", "DNS:wrong.example,IP:10.9.8.7", -kDay, 30 * kDay};
    }
    return m_impl->issue(spec, kind == Kind::SelfSigned);
}

TestCa::ServerCert TestCa::issueNaming(const std::vector<std::string>& hostNames)
{
    std::string names = "DNS:localhost,IP:127.0.0.1";
    for (const std::string& name : hostNames)
        names += ",DNS:" + name;
    return m_impl->issue({"localhost", names.c_str(), -kDay, 30 * kDay}, false);
}

TestCa::ServerCert TestCa::Impl::issue(const CertSpec& spec, bool selfSigned)
{
    KeyPtr key = makeKey();
    CertPtr cert =
        makeCert(spec, key.get(), selfSigned ? nullptr : caCert.get(), selfSigned ? nullptr : caKey.get());
    int n = issued++;
    ServerCert out{dir.file("server" + std::to_string(n) + ".pem"),
                   dir.file("server" + std::to_string(n) + ".key")};
    writePem(out.certPath, cert.get(), nullptr);
    writePem(out.keyPath, nullptr, key.get());
    return out;
}

} // namespace ovtest
