// The bounds of one directory download that the customer's program keeps, and the texts of its
// failures.
#include <gtest/gtest.h>

#include "directory/DownloadLimits.h"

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

TEST(DownloadLimits, FailureTexts) {
    EXPECT_EQ(StatusFailureMessage(404, L"Not Found"), L"Le serveur a r\u00e9pondu 404 Not Found");
    EXPECT_EQ(StatusFailureMessage(500, L""), L"Le serveur a r\u00e9pondu 500");
    EXPECT_EQ(TooManyRedirectsMessage(), L"Nombre maximal de redirections (5) d\u00e9pass\u00e9");
    EXPECT_EQ(InvalidCharsetMessage(), L"Nom d'encodage non valide :");
    EXPECT_EQ(TooLargeMessage(), L"La r\u00e9ponse du serveur est trop volumineuse");
}

}  // namespace
