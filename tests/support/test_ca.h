// A certificate authority made up for one test, and server identities it signs (PEM, for the
// stand-in speech service and for the test's own TLS servers).
#pragma once

#include <memory>
#include <random>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "tools/devserver/speech_service.h"

namespace mirevox::testing {

class TestCa {
public:
    // A fresh P-256 key per authority; make() with no alt name and no authority gives a
    // self-signed root.
    TestCa() : key_(EVP_EC_gen("P-256")) {
        // Each authority has a name of its own: the trust store finds issuers by name.
        const std::string name = "mirevox test root " + std::to_string(std::random_device{}());
        cert_ = make(key_.get(), name.c_str(), nullptr, nullptr);
    }
    // The root certificate in PEM, for a client's trust store, so it accepts identities this
    // authority signs.
    std::string pem() const { return pem_of(cert_.get()); }

    // A server identity for `alt_name` ("IP:127.0.0.1", "DNS:host.example").
    devserver::TlsIdentity identity(const char* alt_name) const {
        // Each identity gets a key pair of its own, signed below by the authority's key_.
        Key key(EVP_EC_gen("P-256"));
        Cert cert = make(key.get(), "mirevox test server", alt_name, this);
        Bio bio(BIO_new(BIO_s_mem()));
        // Null cipher and password: the private key is written as unencrypted PEM.
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        return {pem_of(cert.get()), drain(bio.get())};
    }

private:
    // A unique_ptr whose deleter is the free function as a compile-time constant, so it holds no
    // function pointer next to the pointer.
    template <class T, void (*Free)(T*)>
    using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;
    using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
    using Cert = Owned<X509, X509_free>;
    using Bio = Owned<BIO, BIO_free_all>;

    static std::string drain(BIO* bio) {
        char* data = nullptr;
        // BIO_get_mem_data gives the buffered bytes' start and length; they are not
        // NUL-terminated, so the string is built from the length.
        const long size = BIO_get_mem_data(bio, &data);
        return std::string(data, static_cast<std::size_t>(size));
    }
    static std::string pem_of(X509* cert) {
        Bio bio(BIO_new(BIO_s_mem()));
        PEM_write_bio_X509(bio.get(), cert);
        return drain(bio.get());
    }
    static void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
        // The context names issuer and subject, which some extensions read; X509_add_ext stores a
        // copy, so the extension is freed here.
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Self-signed authority without `alt_name`; a server certificate signed by `ca` with it.
    static Cert make(EVP_PKEY* key, const char* cn, const char* alt_name, const TestCa* ca) {
        Cert cert(X509_new());
        // Version value 2 means X.509 v3, the first version that can carry extensions.
        X509_set_version(cert.get(), 2);
        // Masked to 31 bits, so the serial stays positive and fits a long.
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::random_device{}() & 0x7fffffff));
        // Valid from an hour before it was made to an hour after.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
        X509_set_pubkey(cert.get(), key);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
        // For the root, signer is the certificate itself, so issuer equals subject; otherwise the
        // issuer name is the authority's subject.
        X509* signer = ca ? ca->cert_.get() : cert.get();
        X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
        if (alt_name) {
            add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
            add_ext(cert.get(), signer, NID_subject_alt_name, alt_name);
        } else {
            add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
            add_ext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        }
        // Signed with the authority's key when there is one, else with the certificate's own key.
        X509_sign(cert.get(), ca ? ca->key_.get() : key, EVP_sha256());
        return cert;
    }

    Key key_;
    Cert cert_;
};

}  // namespace mirevox::testing
