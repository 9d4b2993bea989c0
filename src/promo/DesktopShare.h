#pragma once
// The desktop stand-in for the share sheet: the subject and the message go on the clipboard, a
// notice over the game says so, and the focus goes back to the game as a real sheet would give it
// back, when the player closes the notice (or after a few seconds).

#include <functional>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

// Closes the notice by itself after `seconds_left` of real time.
class ShareNotice : public engine::Component {
  public:
    float seconds_left = 0;
    std::function<void()> on_timeout;

    void on_frame() override;
};

class DesktopShare : public ShareService {
  public:
    static constexpr const char* kNotice = "ShareNotice";
    static constexpr float kNoticeSeconds = 6;

    // `set_clipboard` puts a text on the system clipboard and says whether it could.
    explicit DesktopShare(std::function<bool(const std::string&)> set_clipboard)
        : set_clipboard_(std::move(set_clipboard)) {}

    void share_text(const std::string& subject, const std::string& body,
                    const std::string& chooser_title) override;
    // Closes the notice and hands the focus back; nothing when no notice shows.
    void close_notice();
    // The clipboard text: the subject, an empty line, the message.
    static std::string clipboard_text(const std::string& subject, const std::string& body);

  private:
    std::function<bool(const std::string&)> set_clipboard_;
    bool open_ = false;
};
