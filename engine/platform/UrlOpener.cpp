/*
 * Checks a URL, logs the outcome and, in a desktop session, starts xdg-open with it. Open runs
 * Check first, and a refused URL never reaches the spawner. SpawnDetached, the default spawner,
 * remembers each child it starts and collects the finished ones at its next call. That child list
 * and the current opener are process-wide and have no lock.
 */
#include "engine/platform/UrlOpener.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine {
namespace {

// Log lines stay one line even when the refused URL holds a newline.
std::string Printable(std::string_view text) {
    // The loop reads unsigned bytes, so UTF-8 bytes from 0x80 up pass unchanged instead of turning
    // negative and looking like control characters. Byte 0x1b becomes \x1b: the high half indexes
    // '1', the low half 'b'.
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else
            out += static_cast<char>(c);
    }
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The length test must come first, because std::equal reads as many characters from text as
    // prefix has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Bytes from 0x80 up are accepted so that host names written in UTF-8 pass.
bool IsHostChar(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c >= 0x80;
}

std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}

void ReapFinished() {
    auto& children = Children();
    std::erase_if(children, [](pid_t pid) {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child still runs, and that pid is kept. A
        // collected child gives its pid and an unknown one gives -1; both leave the list.
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}

} // namespace

bool SpawnDetached(const std::vector<std::string>& argv) {
    ReapFinished();
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer. The other pointers borrow
    // from argv, which outlives the call.
    args.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value, not errno, so rc goes to strerror.
    int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        Log::Error("Could not start " + argv[0] + ": " + std::strerror(rc));
        return false;
    }
    Children().push_back(pid);
    return true;
}

UrlOpener::UrlOpener(UrlOpenMode mode, Spawner spawner) : mode_(mode), spawner_(std::move(spawner)) {}

// Until SetCurrent is called this is a headless opener, which logs and starts nothing.
UrlOpener& UrlOpener::Current() {
    static UrlOpener current;
    return current;
}

void UrlOpener::SetCurrent(UrlOpener opener) {
    Current() = std::move(opener);
}

std::string UrlOpener::Check(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else if (StartsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else
        return "only http and https URLs are opened";

    // The scan covers the whole URL, path and query included, which also keeps Open's unescaped
    // log line on one line.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return "it holds a space or a control character";

    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User info ends at the last '@': "a:b@host:80" becomes "host:80". If it stayed, its colon
    // would be taken for the start of the port.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // An IPv6 literal such as [::1]:8080.
        auto close = host.find(']');
        if (close == std::string_view::npos || close == 1) return "it has no valid host";
        for (char c : host.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return "it has no valid host";
        // From here authority holds just what follows the host. For "[::1]:8080" the bracket
        // closes at index 4, leaving ":8080"; this must be cut off before host is shortened.
        authority = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!authority.empty() && authority.front() != ':') return "it has no valid host";
    } else {
        auto colon = host.find(':');
        authority = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
        host = host.substr(0, colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(),
                                         [](char c) { return IsHostChar(static_cast<unsigned char>(c)); }))
            return "it has no valid host";
    }
    if (!authority.empty()) {
        // One to five digits are accepted, so "host:" and "host:123456" are both refused.
        std::string_view port = authority.substr(1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return "its port is not a number";
    }
    return {};
}

bool UrlOpener::Open(std::string_view url) const {
    if (std::string why = Check(url); !why.empty()) {
        Log::Warning("Open URL refused: " + Printable(url) + " (" + why + ")");
        return false;
    }
    Log::Info("Open URL: " + std::string(url));
    if (mode_ == UrlOpenMode::Headless) return true;
    // An empty spawner counts as a failure. The URL is its own argument and, once checked, begins
    // with http, so xdg-open cannot read it as an option.
    return spawner_ && spawner_({"xdg-open", std::string(url)});
}

} // namespace engine
