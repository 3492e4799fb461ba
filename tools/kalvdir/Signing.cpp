// kalvdir's signing commands. The cryptography is OpenSSL's libcrypto on Linux and CNG on
// Windows (verification only there: keys are made and files signed on the company's Linux
// machine, kept offline).
#include "tools/kalvdir/Signing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "directory/Signature.h"

#ifdef _WIN32
#include "directory/SignatureCheck.h"
#else
#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>
#endif

// Creates ECDSA P-256 keys, signs directory files with them and tells whether a signed file
// verifies. Keygen writes the private key as PEM and prints the public point in Base64, the form
// --public-key takes. SignFile puts a line with the time and signature before the normalised text;
// ReportSignature splits such a file again and tries its message against one key after another
// until one verifies. Between these steps a signature is raw r||s, so Sign converts from DER and
// the Linux Verify converts back. Failures are thrown to the caller, while a refused signature is
// a return value of 1.
const char kSigningUsage[] =
    "  kalvdir keygen PRIVATE.pem          make a signing key (file readable by you only) and\n"
    "                                       print its public key for DirectoryPublicKeys\n"
    "  kalvdir sign FILE.ini --key PRIVATE.pem [--time YYYY-MM-DDTHH:MM:SSZ]\n"
    "                                       rewrite FILE.ini as UTF-8 with CR LF, its first line\n"
    "                                       the signature (time: now, UTC, by default)\n"
    "  check also verifies a signed file: --public-key KEY (repeatable; default: this\n"
    "  build's DirectoryPublicKeys); it exits with 1 when the signature would be refused.\n"
    "  keygen and sign need the Linux build.\n";

namespace {

// Binary mode matters because a signature covers exact bytes: text mode on Windows would turn CR
// LF into LF. An empty file gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A last line without a line feed counts too: "a\nb" and "a\nb\n" are both 2 lines, and empty text
// is 0.
size_t CountLines(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
           (!text.empty() && text.back() != '\n' ? 1 : 0);
}

#ifndef _WIN32

// These deleters let unique_ptr release OpenSSL's objects on every way out, including the throws
// and early returns below.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct SigFree {
    void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Sig = std::unique_ptr<ECDSA_SIG, SigFree>;

// Returns the uncompressed point: the byte 0x04, then X and Y of 32 bytes each, 65 in all. A
// compressed point starts with 0x02 or 0x03 and is refused, as is a point of another length, so
// callers can encode the result without checking it.
std::string PublicPoint(EVP_PKEY* key) {
    unsigned char point[directory::kPublicKeyBytes + 1];
    size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point,
                                        sizeof point, &length) != 1 ||
        length != directory::kPublicKeyBytes || point[0] != 0x04)
        throw std::runtime_error("the key is not an ECDSA P-256 key");
    return std::string(reinterpret_cast<char*>(point), length);
}

bool IsP256(EVP_PKEY* key) {
    char group[64] = {};
    size_t length = 0;
    // The order matters: the group name is only asked of an EC key, since other types such as RSA
    // have none. "prime256v1" is OpenSSL's name for P-256.
    return EVP_PKEY_is_a(key, "EC") &&
           EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                          &length) == 1 &&
           std::string(group) == "prime256v1";
}

Pkey LoadPrivateKey(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw std::runtime_error("cannot read " + path);
    // With no callback given, OpenSSL itself asks for the passphrase on the terminal if the PEM is
    // encrypted. A file without a private key gives null, which is tested before IsP256 uses the
    // key.
    Pkey key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
    if (!key || !IsP256(key.get()))
        throw std::runtime_error(path + " holds no ECDSA P-256 private key");
    return key;
}

// The signature as r||s, 32 bytes each: OpenSSL makes DER, CNG takes r||s.
std::string Sign(EVP_PKEY* key, const std::string& message) {
    MdCtx ctx(EVP_MD_CTX_new());
    // The first EVP_DigestSign has no output buffer, so it only sets length to the largest size
    // the signature can take.
    size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("signing failed");
    // For P-256 that maximum is 72 bytes: a 2-byte header and two integers of up to 2 + 33 bytes.
    // The second call lowers length to what it really wrote, often 70 or 71, so the parsing below
    // must use length and not der.size().
    std::string der(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("signing failed");
    // d2i_ECDSA_SIG moves the pointer it is given past what it read, hence a separate cursor.
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
    Sig sig(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length)));
    if (!sig) throw std::runtime_error("signing failed");
    std::string rs(directory::kSignatureBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(rs.data());
    // DER integers vary in length: leading zero bytes are dropped, and one is added when the top
    // bit is set. BN_bn2binpad pads on the left to exactly 32 bytes, so a 31-byte r gets one zero
    // in front and s still starts at offset 32.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out, 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out + 32, 32) != 32)
        throw std::runtime_error("signing failed");
    return rs;
}

// Rebuilds an OpenSSL key from the bare point and a DER signature from r||s, then checks the
// SHA-256 signature of message. Malformed input gives false just as a wrong signature does, so the
// caller can go on to its next key.
bool Verify(const std::string& point, const std::string& message, const std::string& rs) {
    // The two fixed 32-byte reads below depend on this length.
    if (rs.size() != directory::kSignatureBytes) return false;
    // OSSL_PARAM takes non-const pointers and keeps no copy, so this string and group must live
    // until EVP_PKEY_fromdata has run.
    std::string pointCopy = point;
    char group[] = "prime256v1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
                           OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY,
                                                             pointCopy.data(), pointCopy.size()),
                           OSSL_PARAM_construct_end()};
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> build(
        EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!build || EVP_PKEY_fromdata_init(build.get()) != 1 ||
        EVP_PKEY_fromdata(build.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) != 1)
        return false;
    Pkey key(raw);

    Sig sig(ECDSA_SIG_new());
    const auto* bytes = reinterpret_cast<const unsigned char*>(rs.data());
    BIGNUM* r = BN_bin2bn(bytes, 32, nullptr);
    BIGNUM* s = BN_bin2bn(bytes + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On failure they still
    // belong to this function and are freed here; BN_free accepts null, so it does not matter
    // which step failed.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    // Starting from null makes i2d_ECDSA_SIG allocate the buffer itself, and it must go back
    // through OPENSSL_free.
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
    if (derLength <= 0) return false;
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> derOwner(
        der, [](unsigned char* p) { OPENSSL_free(p); });
    MdCtx ctx(EVP_MD_CTX_new());
    // EVP_DigestVerify returns 0 for a mismatch and may return a negative value for other errors,
    // so only exactly 1 counts as valid.
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), der, static_cast<size_t>(derLength),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

int Keygen(const std::vector<std::string>& args) {
    if (args.size() != 1) throw std::invalid_argument("keygen takes one PRIVATE.pem");
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) throw std::runtime_error("key generation failed");
    // Never over an existing key, and readable by its owner only.
    const int fd = open(args[0].c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + args[0] + " (does it exist already?)");
    std::unique_ptr<FILE, int (*)(FILE*)> file(fdopen(fd, "wb"), &std::fclose);
    if (!file ||
        PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        std::fflush(file.get()) != 0)
        throw std::runtime_error("cannot write " + args[0]);
    // Reached only once the private key has been written and flushed. The key goes alone to
    // standard output, so it can be piped or redirected without the explanation, which goes to
    // standard error.
    std::cout << directory::EncodeBase64(PublicPoint(key.get())) << '\n';
    std::cerr << "private key written to " << args[0]
              << "; the line above is its public key for DirectoryPublicKeys\n";
    return 0;
}

// Checks all arguments before it touches the key or the file. Arguments other than the two flags
// and their values count as files, so a mistyped flag ends in the usage error below.
int SignFile(std::vector<std::string> args) {
    // The current time is only the default: a later --time replaces it, and the last one wins if
    // it is repeated.
    std::string keyPath, time = directory::SignatureTimeOf(std::time(nullptr));
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--key" || args[i] == "--time") {
            if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
            (args[i] == "--key" ? keyPath : time) = args[i + 1];
            ++i;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1 || keyPath.empty())
        throw std::invalid_argument("sign takes one FILE.ini and --key PRIVATE.pem");
    if (!directory::IsSignatureTime(time))
        throw std::invalid_argument("--time needs YYYY-MM-DDTHH:MM:SSZ (UTC), not \"" + time +
                                    "\"");
    const Pkey key = LoadPrivateKey(keyPath);
    const auto text = directory::NormaliseForSigning(ReadFile(files[0]));
    if (!text) throw std::runtime_error(files[0] + " is neither UTF-8 nor UTF-16 text");
    // The same time and the same normalised text go into the signed message and into the output.
    // Signing the file's original bytes instead would break verification whenever normalising had
    // changed them.
    const std::string signedFile =
        directory::SignatureLineText(time, Sign(key.get(), directory::SignedMessage(time, *text))) +
        *text;
    // Through a temporary file, so that a failed write leaves the file as it was.
    const std::string part = files[0] + ".signing";
    {
        // The inner block closes the stream before the rename. The explicit flush brings a late
        // write error, such as a full disk, to light while the original is still in place.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out || !(out << signedFile) || !out.flush())
            throw std::runtime_error("cannot write " + part);
    }
    // On POSIX systems rename replaces an existing target in one step, so a reader sees either the
    // old file or the complete signed one.
    if (std::rename(part.c_str(), files[0].c_str()) != 0) {
        std::remove(part.c_str());
        throw std::runtime_error("cannot replace " + files[0]);
    }
    std::cout << files[0] << ": signed " << time << " with the key "
              << directory::EncodeBase64(PublicPoint(key.get())) << '\n';
    return 0;
}

#else

// Has the same signature as the OpenSSL version, so ReportSignature needs no platform branch.
bool Verify(const std::string& point, const std::string& message, const std::string& rs) {
    return directory::VerifyP256Signature(point, message, rs);
}

#endif

}  // namespace

// Works on the whole command line: "kalvdir check --public-key K f.ini" leaves "kalvdir check
// f.ini" and returns K. The keys keep their order, which ReportSignature uses to number them.
std::vector<std::string> TakePublicKeyFlags(std::vector<std::string>& args) {
    std::vector<std::string> keys, rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--public-key") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) throw std::invalid_argument("--public-key needs a value");
        if (!directory::ParsePublicKey(args[i + 1]))
            throw std::invalid_argument("\"" + args[i + 1] +
                                        "\" is not a public key as kalvdir keygen prints it");
        keys.push_back(args[++i]);
    }
    // Assigned only after the loop, so args is unchanged if a flag is refused.
    args = rest;
    return keys;
}

// Any command other than "keygen" is treated as "sign", so the caller must pass only these two.
int RunSigningCommand(const std::string& command, const std::vector<std::string>& args) {
#ifdef _WIN32
    (void)args;
    throw std::runtime_error(command +
                             " is only in the Linux build of kalvdir (keys and signing stay on "
                             "the company's machine); check verifies signatures here too");
#else
    if (command == "keygen") return Keygen(args);
    return SignFile(args);
#endif
}

int ReportSignature(const std::string& path, std::vector<std::string> publicKeys) {
    // Remembered before the list is replaced, because the messages below name the source of the
    // keys.
    const bool buildKeys = publicKeys.empty();
    if (buildKeys) publicKeys = directory::DirectoryPublicKeys();
    const std::string file = ReadFile(path);
    const directory::SignatureLine line = directory::ReadSignatureLine(file);
    if (line.kind == directory::SignatureLine::Kind::None) {
        std::cout << "signature: none";
        // Still empty here means that neither the caller nor the build supplied a key. Nothing
        // then demands a signature, and an unsigned file passes with 0.
        if (publicKeys.empty()) {
            std::cout << '\n';
            return 0;
        }
        std::cout << " (REFUSED by a Kalvane that asks for a signature)\n";
        return 1;
    }
    if (line.kind == directory::SignatureLine::Kind::Malformed) {
        std::cout << "signature: line 1 is an UNREADABLE signature line (REFUSED)\n";
        return 1;
    }
    const std::string covers = "covers line 1 without its signature, then lines 2 to " +
                               std::to_string(1 + CountLines(line.rest)) + " (" +
                               std::to_string(line.rest.size()) + " bytes)";
    if (publicKeys.empty()) {
        std::cout << "signature: signed " << line.time << ", NOT VERIFIED (no public key: give "
                  << "--public-key KEY); it would cover line 1 without its signature and the "
                  << "rest\n";
        return 0;
    }
    for (size_t i = 0; i < publicKeys.size(); ++i) {
        const auto point = directory::ParsePublicKey(publicKeys[i]);
        // An entry that does not parse is skipped. This matters for the build's keys, since those
        // from the command line were parsed when they were taken.
        if (point && Verify(*point, line.message, line.signature)) {
            std::cout << "signature: valid, signed " << line.time << " with "
                      << (buildKeys ? "this build's key " : "the given key ") << i + 1 << " ("
                      << publicKeys[i].substr(0, 12) << "...); it " << covers << '\n';
            return 0;
        }
    }
    std::cout << "signature: INVALID for " << (buildKeys ? "this build's keys" : "the given keys")
              << " (signed " << line.time << " by another key, or changed after signing)\n";
    return 1;
}
