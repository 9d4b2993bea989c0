// External links on the desktop: which addresses may go out, and how they reach the viewer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/DesktopLinks.h"

namespace fs = std::filesystem;

namespace {

// Scratch directory tied to a scope. The process id in its name keeps parallel test processes
// apart, but two instances in one process would share a directory, and the first destroyed would
// empty it for the other.
class TempDir {
  public:
    TempDir() {
        path_ = fs::temp_directory_path() / ("zorvane-links-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters because an
        // exception leaving a destructor would end the process.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A file that can't be opened gives an empty vector, so a missing output shows up as a failed
// comparison.
std::vector<std::string> read_lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LinksTest, OnlyWebAndStoreAddressesAreOpenable) {
    struct Case {
        std::string url;
        bool openable;
    };
    // The explicit length 21 keeps the NUL in that case: the address up to its last slash is 20
    // characters, the NUL is the 21st, and the x is dropped. A plain literal would stop before the
    // NUL and test an ordinary address.
    const std::vector<Case> cases = {
        {"https://example.com/game", true},
        {"http://example.com/?q=a&b=c;d", true},
        {"market://details?id=com.example.bus", true},
        {"https://example.com/$(touch%20x)", true},  // harmless: no shell ever sees it
        {"", false},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-x", false},
        {"; rm -rf ~", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"https://example.com/\t", false},
        {std::string("https://example.com/\0x", 21), false},
        {"https://example.com/\x7f", false},
        {"https://ex\xc2\x85mple.com", false},
        {" https://example.com", false},
        {"HTTPS://example.com", false},
        {"ftp://example.com", false},
        {"mailto:someone@example.com", false},
        {"httpx://example.com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_openable_link(c.url), c.openable) << '"' << c.url << '"';
    }
}

TEST(LinksTest, DesktopLinksPassTheAddressAsOneArgumentWithoutAShell) {
    TempDir tmp;
    const fs::path out = tmp.path() / "args.txt";
    const fs::path marker = tmp.path() / "shell-ran";
    const fs::path viewer = tmp.path() / "xdg-open";
    // Stands in for xdg-open: records how many arguments it got and the first one.
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << "'\n";
    // The temporary stream above closes at its semicolon, so the script is complete before it gets
    // its execute bit and is run.
    fs::permissions(viewer, fs::perms::owner_all);

    const char* old_path = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved_path = old_path ? old_path : "";
    ::setenv("PATH", tmp.path().c_str(), 1);

    DesktopLinks links;
    links.open("file:///etc/passwd");
    links.open("-x");
    const std::string url = "https://example.com/?a=1&b=$(touch%20" + marker.string() + ");c";
    links.open(url);
    ::setenv("PATH", saved_path.c_str(), 1);

    // PATH is already restored here, so a fatal assertion can't leak the altered value into later
    // tests.
    ASSERT_EQ(links.opened, std::vector<std::string>{url});
    // The viewer is the only child of this process; wait for it to finish writing.
    int status = 0;
    ASSERT_GT(::waitpid(-1, &status, 0), 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Splitting at a space or expanding $(...) would change the count or the text.
    EXPECT_EQ(read_lines(out), (std::vector<std::string>{"1", url}));
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
