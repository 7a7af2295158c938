/*
 * Checks which links UrlOpener lets through and what becomes of them in its two modes: headless
 * only logs, while a desktop session passes the link to a spawner. Most openers here get a
 * recording spawner, so a test can see the exact arguments without starting a browser.
 * SpawnDetached is run with real programs.
 */
#include "engine/platform/UrlOpener.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Records each argument list and reports success. The returned function keeps a pointer to this
// object, which must therefore outlive the opener that uses it.
struct SpawnLog {
    std::vector<std::vector<std::string>> calls;
    UrlOpener::Spawner Spawner() {
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return true;
        };
    }
};

TEST(UrlOpener, RefusesWhatIsNotAWebLinkWithAHost) {
    // The list covers other schemes, missing hosts, a port that is not a number, spaces and
    // control characters, and an IPv6 bracket left open.
    const char* refused[] = {
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://example.com/",
        "mailto:someone@example.com",
        "http://",
        "https:///path-only",
        "http://:8080/",
        "http://user@/",
        "http://example.com:port/",
        "http://exa mple.com/",
        "https://example.com/a b",
        "https://example.com/\nInjected: line",
        "https://example.com/\ttab",
        " http://example.com/",
        "http:example.com",
        "http://[::1/",
        "",
    };
    SpawnLog spawns;
    UrlOpener opener(UrlOpenMode::DesktopSession, spawns.Spawner());
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        ScopedLogCapture log;
        EXPECT_FALSE(opener.Open(url));
        ASSERT_EQ(log.sink().lines().size(), 1u);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(log.sink().lines()[0].text.rfind("Open URL refused: ", 0), 0u);
        EXPECT_EQ(log.sink().lines()[0].text.find('\n'), std::string::npos); // still one line
    }
    EXPECT_TRUE(spawns.calls.empty());
}

TEST(UrlOpener, AcceptsHttpAndHttpsLinks) {
    // Scheme and host may be in capitals, and user details, ports, IPv6 addresses and punycode
    // hosts are all allowed.
    const char* accepted[] = {
        "http://example.com",   "https://example.com/path?q=1&r=two#frag",
        "HTTPS://Example.COM/", "https://user:pw@shop.example.com:8443/x",
        "http://[::1]:8080/",   "https://xn--bcher-kva.example/",
    };
    for (const char* url : accepted)
        EXPECT_EQ(UrlOpener::Check(url), "") << url;
}

TEST(UrlOpener, HeadlessOnlyLogs) {
    SpawnLog spawns;
    UrlOpener opener(UrlOpenMode::Headless, spawns.Spawner());
    ScopedLogCapture log;
    // Open reports success although nothing is started, so callers need not treat headless runs
    // specially.
    EXPECT_TRUE(opener.Open("https://example.com/book"));
    EXPECT_EQ(log.Count("Open URL: https://example.com/book"), 1u);
    EXPECT_TRUE(spawns.calls.empty());
}

TEST(UrlOpener, DesktopSessionHandsTheUrlToXdgOpenAsOneArgument) {
    SpawnLog spawns;
    UrlOpener opener(UrlOpenMode::DesktopSession, spawns.Spawner());
    // A shell would act on the semicolon, ampersand, $(x) and quotes; here they must arrive
    // unchanged in a single argument.
    const std::string url = "https://example.com/a;b&c=$(x)'\"";
    EXPECT_TRUE(opener.Open(url));
    ASSERT_EQ(spawns.calls.size(), 1u);
    EXPECT_EQ(spawns.calls[0], (std::vector<std::string>{"xdg-open", url}));

    // The spawner's failure must come back as the result of Open.
    UrlOpener failing(UrlOpenMode::DesktopSession, [](const std::vector<std::string>&) { return false; });
    EXPECT_FALSE(failing.Open(url));
}

TEST(UrlOpener, SpawnDetachedStartsProgramsWithoutAShell) {
    EXPECT_TRUE(SpawnDetached({"true"}));
    EXPECT_TRUE(SpawnDetached({"sh", "-c", "exit 3"})); // not waited on: its exit status is not ours
    ScopedLogCapture log;
    // Without a shell the whole string is one program name, which does not exist. A shell would
    // have run true and then echo, and reported success.
    EXPECT_FALSE(SpawnDetached({"true; echo no-shell-here"}));
    EXPECT_EQ(log.Count("Could not start true; echo no-shell-here"), 1u);
    EXPECT_FALSE(SpawnDetached({}));
}

TEST(UrlOpener, ApplicationOpensThroughTheConfiguredOpener) {
    // The default configuration gives a headless opener, as the last check confirms, so the
    // accepted link is logged and not opened.
    Platform::Configure(PlatformConfig{});
    ScopedLogCapture log;
    EXPECT_TRUE(Application::OpenURL("http://example.org"));
    EXPECT_FALSE(Application::OpenURL("javascript:void(0)"));
    EXPECT_EQ(log.Count("Open URL: http://example.org"), 1u);
    EXPECT_EQ(UrlOpener::Current().mode(), UrlOpenMode::Headless);
}

} // namespace
} // namespace engine
