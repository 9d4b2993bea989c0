#include "sharesocial.h"

#include "platform/services/Services.h"

std::string sharesocial::message_body(const std::string& link) {
    return "I challenge you to beat my high score in Zorvane. Get the Zorvane app from the link "
           "below. \nCheers\n\n" +
           link;
}

void sharesocial::on_create() {
    if (engine::Button* button = shareButton.get())
        button->add_listener([self = engine::CompRef<sharesocial>(this)] {
            if (sharesocial* s = self.get()) s->ShareText();
        });
}

void sharesocial::ShareText() {
    if (!isProcessing) ShareTextInAnroid();
}

void sharesocial::ShareTextInAnroid() {
    start_routine(share_routine());
}

engine::Routine sharesocial::share_routine() {
    isProcessing = true;
    // Where no share sheet can open, the share is skipped.
    if (ShareService& share = *engine::engine().services().share; share.available())
        share.share_text(kSubject, message_body(download_link), kChooserTitle);
    // The sheet has the focus while it is open; the share is over once the game has it back.
    co_await engine::wait_until([this] { return isFocus; });
    isProcessing = false;
}

void sharesocial::reflect(engine::ClassBuilder<sharesocial>& c) {
    c.field("shareButton", &sharesocial::shareButton)
        .field("isFocus", &sharesocial::isFocus)
        .field("isProcessing", &sharesocial::isProcessing)
        .field("download_link", &sharesocial::download_link)
        .op("ShareText", &sharesocial::ShareText)
        .op("ShareTextInAnroid", &sharesocial::ShareTextInAnroid);
}
