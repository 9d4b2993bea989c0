#include "DesktopLinks.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/log/Log.h"

bool is_openable_link(const std::string& url) {
    static constexpr std::string_view kSchemes[] = {"http://", "https://", "market://"};
    bool scheme_ok = false;
    for (std::string_view scheme : kSchemes) {
        if (url.size() > scheme.size() && url.starts_with(scheme)) scheme_ok = true;
    }
    if (!scheme_ok) return false;
    // Only printable ASCII: our own links are plain ASCII, and anything else (controls,
    // spaces, bytes a viewer might read differently) is more likely a mistake or an attack.
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) return false;
    }
    return true;
}

void DesktopLinks::open(const std::string& url) {
    // Collect viewers that have exited since the last call so none stays a zombie for long.
    std::erase_if(children_, [](int pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });

    if (!is_openable_link(url)) {
        logging::warn("links: refusing to open '", url, "': not an http, https or market address");
        return;
    }
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        logging::warn("links: cannot start xdg-open for '", url, "': ", std::strerror(rc));
        return;
    }
    children_.push_back(pid);
    opened.push_back(url);
}
