// Test helper: trusts a certificate authority inside the current Wine prefix (or Windows
// installation) by adding its DER certificate to the machine's ROOT store.
// Usage: trustca CA.der
#include <windows.h>
// wincrypt.h needs the types of windows.h first.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Handles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: trustca CA.der\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> der{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    if (!in || der.empty()) {
        std::fwprintf(stderr, L"trustca: cannot read %ls\n", argv[1]);
        return 1;
    }
    const platform::OwnedCertStore store(
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT"));
    if (!store) {
        std::fwprintf(stderr, L"trustca: CertOpenStore failed (%lu)\n", GetLastError());
        return 1;
    }
    if (!CertAddEncodedCertificateToStore(store.Get(), X509_ASN_ENCODING, der.data(),
                                          static_cast<DWORD>(der.size()),
                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
        std::fwprintf(stderr, L"trustca: CertAddEncodedCertificateToStore failed (%lu)\n",
                      GetLastError());
        return 1;
    }
    return 0;
}
