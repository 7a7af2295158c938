#pragma once
// Opens web links in the user's browser; anything but an http(s) URL with a host is refused.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class UrlOpenMode {
    Headless,       // only logs "Open URL: <url>"
    DesktopSession, // also hands the URL to xdg-open
};

// Starts a program from an argument vector (argv[0] searched on PATH), without a shell and without
// waiting for it; finished children are reaped on later calls. False when it could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);

class UrlOpener {
public:
    using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

    explicit UrlOpener(UrlOpenMode mode = UrlOpenMode::Headless, Spawner spawner = SpawnDetached);

    static UrlOpener& Current();
    static void SetCurrent(UrlOpener opener);

    // Empty when `url` may be opened, otherwise why not.
    static std::string Check(std::string_view url);

    bool Open(std::string_view url) const;
    UrlOpenMode mode() const { return mode_; }

private:
    UrlOpenMode mode_;
    Spawner spawner_;
};

} // namespace engine
