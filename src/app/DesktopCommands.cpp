// Script commands that need the window (screenshots).
#include "Script.h"
#include "desktop/Screenshots.h"

namespace {
// The static lives inside the function, so it is built on first use, and a writer can be set
// however early the setter is called. Until then it is empty, which the command takes to mean a
// headless run.
std::function<std::string(const std::string&)>& screenshot_writer() {
    static std::function<std::string(const std::string&)> writer;
    return writer;
}
}  // namespace

void set_screenshot_writer(std::function<std::string(const std::string& path)> writer) {
    screenshot_writer() = std::move(writer);
}

void register_desktop_script_commands() {
    add_script_command(
        "screenshot", "screenshot FILE", "writes a PNG of the window (runs with --window only)",
        [](ScriptRunner&, ScriptArgs& args) -> std::string {
            auto file = args.next();
            if (!file) return "screenshot FILE";
            // Tested each time the command runs, not at registration, so the writer may be
            // installed after the commands are registered.
            if (!screenshot_writer())
                return "screenshot needs the window; this run is headless (run with --window)";
            return screenshot_writer()(file->text);
        });
}
