// The signature check with Windows' CNG against a signature made by OpenSSL (test key 1 of
// tests/keys): the r||s form and the uncompressed point must mean the same to both.
#include <gtest/gtest.h>
#include <windows.h>

#include "directory/Signature.h"
#include "directory/SignatureCheck.h"
#include "platform/Failure.h"
#include "platform/Handles.h"
#include "tests/unit/FailureOf.h"

using namespace directory;

namespace {

const char kKey1[] =
    "BIaQFKG/kdjTMkp3jYvpuVOSEjuzoG+hcDjlE1keykcmTIldYtI7XMBIO20d1gACtnKxs/J5wVaI6xAk0rCLds8=";
const char kKey2[] =
    "BL/t1GTOMcVsOyDE39G3WU0j81VZgmVpVH9veNfPIKQDyumibzKSViK4cMINFS78WweVX5Ja9y18TefXSkgCQSk=";
// openssl dgst -sha256 -sign directory-test-1.pem over kRest's signed message, DER turned to r||s.
const char kSignature[] =
    "609uTLAIa9fgk9Lq0+B1i2ADDoOo6JC91WXtk3yQPvaRSLmsNZK+9pbULdKTaotQX8l/GBYIkahitaSiigwXUw==";
const char kTime[] = "2026-12-17T08:40:00Z";
// The same by `kalvdir sign --time 2026-12-18T00:00:00Z`, a day later.
const char kLaterSignature[] =
    "VcU37QhqBMP++C2B8bHAULU9rdHQ407rDqcS0z+FUBsEn4H4aJxH+B1wdKo7Hf3cVm0KUx5tYA9dp8MP6fdNEw==";
const char kRest[] = "[techniciens]\r\nA=4142\r\n";

TEST(SignatureCheck, CngVerifiesWhatOpenSslSigned) {
    const std::string key1 = *ParsePublicKey(kKey1), key2 = *ParsePublicKey(kKey2);
    const std::string signature = *DecodeBase64(kSignature);
    const std::string message = SignedMessage(kTime, kRest);
    EXPECT_TRUE(VerifyP256Signature(key1, message, signature));

    std::string changedMessage = message;
    changedMessage.back() = ' ';
    std::string changedSignature = signature;
    changedSignature[40] ^= 1;
    std::string notOnTheCurve = key1;
    notOnTheCurve[64] ^= 1;
    EXPECT_FALSE(VerifyP256Signature(key2, message, signature));
    EXPECT_FALSE(VerifyP256Signature(key1, changedMessage, signature));
    EXPECT_FALSE(VerifyP256Signature(key1, message, changedSignature));
    EXPECT_FALSE(VerifyP256Signature(notOnTheCurve, message, signature));
    EXPECT_FALSE(VerifyP256Signature(key1, message, signature.substr(0, 63)));
}

TEST(SignatureCheck, DownloadIsCheckedAgainstTheFileInPlace) {
    const std::string body = SignatureLineText(kTime, *DecodeBase64(kSignature)) + kRest;
    const std::wstring missing = L"C:\\no\\such\\folder\\kalvane.ini";
    EXPECT_NO_THROW(CheckDownloadedDirectory(body, {kKey2, kKey1}, missing));
    EXPECT_NO_THROW(CheckDownloadedDirectory(kRest, {}, missing));  // no keys: no check

    const auto failureOf = [&](const std::string& text, const std::wstring& path) {
        return FailureOf([&] { CheckDownloadedDirectory(text, {kKey1}, path); });
    };
    EXPECT_EQ(failureOf(kRest, missing), UnsignedDirectoryMessage());
    EXPECT_EQ(failureOf(body.substr(0, body.size() - 1), missing), InvalidSignatureMessage());

    // A newer list in place, read from disk: it counts when its own signature verifies.
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring inPlace = std::wstring(folder) + L"kalvane-signature-check.ini";
    const auto place = [&](const std::string& signature) {
        const std::string newer =
            ";kalvane-signature 2026-12-18T00:00:00Z " + signature + "\r\n" + kRest;
        const platform::OwnedFile file(
            CreateFileW(inPlace.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        WriteFile(file.Get(), newer.data(), DWORD(newer.size()), &written, nullptr);
    };
    place(kLaterSignature);
    EXPECT_EQ(failureOf(body, inPlace), OlderDirectoryMessage());
    place(EncodeBase64(std::string(64, 'x')));
    EXPECT_NO_THROW(CheckDownloadedDirectory(body, {kKey1}, inPlace));
    DeleteFileW(inPlace.c_str());
}

}  // namespace
