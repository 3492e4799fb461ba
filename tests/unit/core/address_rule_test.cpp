// The technician address rule: which decrypted addresses may reach the server's command line.
#include <gtest/gtest.h>

#include "directory/AddressRule.h"

using namespace directory;

namespace {

// Fixes the address rule with one table of strings that must pass and one of strings that must
// not, then checks the text shown for a refused address. A pass needs a single host name, dotted
// IPv4 address or bracketed IPv6 address, with an optional port. The port range depends on the
// separator: one colon takes 0 to 65535 and two take 1 to 65535, so host:0 passes while host::0 is
// refused.
TEST(AddressRule, AcceptsOneHostWithAnOptionalPort) {
    for (const std::wstring& address : std::initializer_list<std::wstring>{
             L"localhost",
             L"tech1.example.com",
             L"a-b.c9",
             L"TECH.Example.COM",
             L"x",
             L"192.168.1.20",
             L"0.0.0.0",
             L"255.255.255.255",
             L"[::1]",
             L"[fe80::1]",
             L"[2001:db8:0:0:0:0:0:1]",
             L"[::ffff:192.168.1.2]",
             L"[::]",
             L"host:1",
             L"host:0",
             L"host:65535",
             L"host::5900",
             L"host::1",
             L"host::65535",
             L"10.0.0.1::5500",
             L"[::1]::5500",
             L"[fe80::1]:2",
         }) {
        EXPECT_TRUE(IsAcceptableTechnicianAddress(address)) << testing::PrintToString(address);
    }
}

// The address ends up on a command line, so a space, a quote or a leading hyphen must fail: "host
// -kill" would otherwise read as an address and a further option. A text of digits and dots passes
// only as a full IPv4 address, which rules out 123, 1.2.3 and 01.2.3.4.
TEST(AddressRule, RefusesAnythingElse) {
    for (const std::wstring& address : std::initializer_list<std::wstring>{
             L"",
             L"-help",
             L"-connect",
             L"host -kill",
             L" host",
             L"host ",
             L"ho\"st",
             L"\"host\"",
             L"host'",
             L"ho\tst",
             L"host\n",
             std::wstring(L"ho\0st", 5),
             L"host\x7F",
             L"h\u00f4te",
             L"-host.com",
             L"host-.com",
             L"host..com",
             L".host",
             L"host.",
             L"ho_st",
             L"host/x",
             L"1.2.3.256",
             L"1.2.3",
             L"1.2.3.4.5",
             L"01.2.3.4",
             L"123",
             L"host:",
             L"host::",
             L"host::0",
             L"host::65536",
             L"host:65536",
             L"host:-1",
             L"host:+1",
             L"host:::1",
             L"host:1:2",
             L"host:1x",
             L"host::5900 -kill",
             L"::1",
             L"[::1",
             L"[::1]x",
             L"[1:2:3:4:5:6:7:8:9]",
             L"[1:2:3:4:5:6:7]",
             L"[1::2::3]",
             L"[g::1]",
             L"[12345::1]",
             L"[fe80::1%eth0]",
             L"[1.2.3.4]",
             std::wstring(254, L'a'),
             std::wstring(64, L'a') + L".com",
         }) {
        EXPECT_FALSE(IsAcceptableTechnicianAddress(address)) << testing::PrintToString(address);
    }
    // The longest label that passes; the table above refuses the same name with 64 letters.
    EXPECT_TRUE(IsAcceptableTechnicianAddress(std::wstring(63, L'a') + L".com"));
}

TEST(AddressRule, MessageWritesControlCharactersAsHex) {
    // The length is passed because the text holds a zero character: from the pointer alone the
    // string would stop after 7 characters.
    EXPECT_EQ(EscapeForMessage(std::wstring(L"a\tb\r\n\x1F\x7F\0z", 9)),
              L"a\\x09b\\x0D\\x0A\\x1F\\x7F\\x00z");
    EXPECT_EQ(EscapeForMessage(L"h\u00f4te \"x\""), L"h\u00f4te \"x\"");
    EXPECT_EQ(InvalidAddressMessage(L"-kill\x1B"), L"Adresse du technicien invalide : -kill\\x1B");
    EXPECT_EQ(InvalidAddressMessage(L""), L"Adresse du technicien invalide : ");
}

}  // namespace
