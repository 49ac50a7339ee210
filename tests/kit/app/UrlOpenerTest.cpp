/*
 * Checks that isOpenableUrl passes only http and https addresses (an upper-case scheme included)
 * and mailto, refusing other schemes, empty text, bare paths, embedded newlines and a leading
 * dash, and that openUrl refuses a file address.
 */
#include <gtest/gtest.h>

#include "kit/app/UrlOpener.hpp"

namespace nme {
namespace {

TEST(UrlOpener, OnlyWebAndMailAddressesAreOpened) {
    struct Case { const char* url; bool ok; };
    const Case cases[] = {
        {"http://example.org/", true}, {"HTTPS://example.org/a?b=c", true}, {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"", false}, {"/bin/sh", false},
        {"http://example.org/\n--help", false}, {"-http://x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
    EXPECT_FALSE(openUrl("file:///etc/passwd"));
}

}  // namespace
}  // namespace nme
