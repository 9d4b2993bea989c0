#pragma once
// How the automation command `screenshot FILE` reaches the window when there is one. The window
// build sets the writer; without it (headless) the command fails with a clear message.

#include <functional>
#include <string>

// The writer returns an error message, empty on success. An empty function removes it.
void set_screenshot_writer(std::function<std::string(const std::string& path)> writer);
