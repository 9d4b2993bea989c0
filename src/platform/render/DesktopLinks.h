#pragma once
// External links on the desktop: the system's viewer (xdg-open) opens them.

#include <string>
#include <vector>

#include "platform/services/Services.h"

// Desktop: hands the address to xdg-open as one argument of an argument vector (no shell), and
// does not wait for it. Only http, https and market addresses are opened; others are logged and
// dropped.
class DesktopLinks : public LinkOpener {
  public:
    void open(const std::string& url) override;
    std::vector<std::string> opened;

  private:
    // Spawned viewers not yet reaped; each open() collects the ones that have exited.
    std::vector<int> children_;
};

// True for addresses DesktopLinks may hand to the system: http://, https:// or market://, with
// no control characters or spaces.
bool is_openable_link(const std::string& url);
