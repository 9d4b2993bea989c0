#pragma once
// The share button: sends the fixed challenge message through the system share sheet. While one
// share is under way further presses do nothing, until the game has the focus again (the sheet
// takes it while it is open). Deactivated mid-share, the button stays spent until the object is
// made again.

#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class sharesocial : public engine::Component {
  public:
    static constexpr const char* kSubject = "I challenge you to beat my high score in Zorvane";
    static constexpr const char* kChooserTitle = "Share your high score";

    engine::CompRef<engine::Button> shareButton;
    bool isFocus = false;       // the application has the focus, as last reported
    bool isProcessing = false;  // a share is under way
    std::string download_link;  // the promoted game's store page, at the end of the message

    void on_create() override;
    void on_application_focus(bool focused) override { isFocus = focused; }

    void ShareText();
    // Starts the share routine (ShareText does, unless a share is under way).
    void ShareTextInAnroid();

    // The message body: the challenge, one line break, "Cheers", two line breaks, the link.
    static std::string message_body(const std::string& link);

    static void reflect(engine::ClassBuilder<sharesocial>& c);

  private:
    engine::Routine share_routine();
};
