// The signature check through CNG: bcrypt.dll, bound at the first check that needs it, does
// all of the cryptography.
#include "directory/SignatureCheck.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>  // needs windows.h first
// clang-format on

#include <cstring>

#include "directory/Signature.h"
#include "platform/Failure.h"
#include "platform/FileRead.h"
#include "platform/Handles.h"
#include "platform/SystemLibrary.h"

namespace directory {

#define BCRYPT(fn) KALVANE_SYSTEM_CALL(L"bcrypt.dll", fn)

namespace {

constexpr ULONG kCoordinateBytes = 32;

using Algorithm = platform::OwnedCngAlgorithm;

Algorithm OpenAlgorithm(const wchar_t* name) {
    BCRYPT_ALG_HANDLE handle = nullptr;
    const NTSTATUS status = BCRYPT(BCryptOpenAlgorithmProvider)(&handle, name, nullptr, 0);
    if (!BCRYPT_SUCCESS(status))
        throw platform::Failure(L"Algorithme cryptographique indisponible : " + std::wstring(name));
    return Algorithm(handle);
}

std::string Sha256(const std::string& message) {
    static const Algorithm sha256 = OpenAlgorithm(BCRYPT_SHA256_ALGORITHM);
    BCRYPT_HASH_HANDLE handle = nullptr;
    std::string digest(32, '\0');
    if (!BCRYPT_SUCCESS(BCRYPT(BCryptCreateHash)(sha256.Get(), &handle, nullptr, 0, nullptr, 0, 0)))
        throw platform::Failure(L"Algorithme cryptographique indisponible : SHA256");
    const platform::OwnedCngHash hash(handle);
    // BCryptHashData takes a ULONG length: a directory is far below that.
    if (!BCRYPT_SUCCESS(BCRYPT(BCryptHashData)(
            handle, reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())),
            static_cast<ULONG>(message.size()), 0)) ||
        !BCRYPT_SUCCESS(BCRYPT(BCryptFinishHash)(handle, reinterpret_cast<PUCHAR>(digest.data()),
                                                 static_cast<ULONG>(digest.size()), 0)))
        throw platform::Failure(L"Algorithme cryptographique indisponible : SHA256");
    return digest;
}

// The directory in place, or nothing when there is none or it cannot be read.
std::string ReadFileOnDisk(const std::wstring& path) {
    return platform::ReadWholeFile(path).value_or(std::string());
}

}  // namespace

bool VerifyP256Signature(const std::string& publicKey, const std::string& message,
                         const std::string& signature) {
    if (publicKey.size() != 1 + 2 * kCoordinateBytes || publicKey[0] != 0x04 ||
        signature.size() != 2 * kCoordinateBytes)
        return false;
    static const Algorithm ecdsa = OpenAlgorithm(BCRYPT_ECDSA_P256_ALGORITHM);

    // BCRYPT_ECCPUBLIC_BLOB: the header, then X and Y as they stand in the point.
    std::string blob(sizeof(BCRYPT_ECCKEY_BLOB), '\0');
    const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinateBytes};
    memcpy(blob.data(), &header, sizeof header);
    blob.append(publicKey, 1, std::string::npos);
    BCRYPT_KEY_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(BCRYPT(BCryptImportKeyPair)(ecdsa.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB,
                                                    &handle, reinterpret_cast<PUCHAR>(blob.data()),
                                                    static_cast<ULONG>(blob.size()), 0)))
        return false;  // not a point of the curve: it verifies nothing
    const platform::OwnedCngKey key(handle);

    std::string digest = Sha256(message);
    std::string rs = signature;
    return BCRYPT_SUCCESS(BCRYPT(BCryptVerifySignature)(
        key.Get(), nullptr, reinterpret_cast<PUCHAR>(digest.data()),
        static_cast<ULONG>(digest.size()), reinterpret_cast<PUCHAR>(rs.data()),
        static_cast<ULONG>(rs.size()), 0));
}

void CheckDownloadedDirectory(const std::string& body, const std::vector<std::string>& publicKeys,
                              const std::wstring& directoryPath) {
    if (publicKeys.empty()) return;
    if (auto refusal =
            RefusalOfDownload(body, publicKeys, ReadFileOnDisk(directoryPath), VerifyP256Signature))
        throw platform::Failure(*refusal);
}

std::optional<std::wstring> RefusalOfSave(const std::wstring& text,
                                          const std::vector<std::string>& publicKeys,
                                          const std::wstring& directoryPath) {
    if (publicKeys.empty()) return std::nullopt;
    // The bytes that the save would write (SaveTextFileUtf8), as the next load will read them.
    return RefusalOfSavedText(EncodeUtf8(text), publicKeys, ReadFileOnDisk(directoryPath),
                              VerifyP256Signature);
}

}  // namespace directory
