// The bounds of one directory download that the customer's program keeps, and the text of a
// failure through the user's proxy.
#include <gtest/gtest.h>

#include "directory/Charset.h"

using namespace directory;

namespace {

TEST(DownloadLimits, CustomersProgramWaitsTwoMinutesAtMost) {
    // The connection and the response time-outs of 60 seconds together; the test build may use
    // a shorter deadline, the customer's program uses this one.
    EXPECT_EQ(kDownloadDeadlineMs, 120000u);
    EXPECT_EQ(kMaxRedirects, 5u);
}

TEST(DownloadLimits, ProxyFailureNamesTheProxyAndTheReason) {
    EXPECT_EQ(ProxyFailureMessage(L"127.0.0.1:3128", L"Erreur WinHTTP 12029"),
              L"Le serveur mandataire (proxy) 127.0.0.1:3128 configur\u00e9 dans les options "
              L"Internet est injoignable ou a refus\u00e9 la connexion : Erreur WinHTTP 12029");
    EXPECT_EQ(ProxyFailureMessage(L"", L""),
              L"Le serveur mandataire (proxy) configur\u00e9 dans les options Internet est "
              L"injoignable ou a refus\u00e9 la connexion");
}

}  // namespace
