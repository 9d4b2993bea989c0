/*
 * Shares a message by copying it to the clipboard and raising a modal notice over the current
 * scene. Opening the notice reports the focus lost and closing it reports the focus regained, so
 * code that waits for the focus runs as it would around a real sheet. The OK button and the timer
 * both end in close_notice, where open_ lets the regained focus be reported once per opening.
 */
#include "DesktopShare.h"

#include "Overlay.h"
#include "platform/log/Log.h"

void ShareNotice::on_frame() {
    seconds_left -= engine::engine().real_delta_time();
    if (seconds_left > 0 || !on_timeout) return;
    // The callback is moved out and the member cleared before the call. A moved-from std::function
    // has an unspecified value, so without the explicit nullptr a later frame could pass the check
    // above and call it again.
    std::function<void()> timeout = std::move(on_timeout);
    on_timeout = nullptr;
    timeout();
}

std::string DesktopShare::clipboard_text(const std::string& subject, const std::string& body) {
    return subject + "\n\n" + body;
}

void DesktopShare::share_text(const std::string& subject, const std::string& body,
                              const std::string& chooser_title) {
    // An empty set_clipboard_ counts as a failed copy; calling it would throw. The notice still
    // opens then, with its other wording.
    const bool copied = set_clipboard_ && set_clipboard_(clipboard_text(subject, body));
    if (!copied) logging::warn("share: could not put the message on the clipboard");
    logging::info("share: ", copied ? "message on the clipboard" : "no clipboard");
    // Without an engine there is nothing to draw on; open_ is still untouched here, so no change
    // of focus is reported.
    if (!engine::Engine::has_current()) return;

    // The sheet would take the focus now; the notice stands in for it until it closes.
    open_ = true;
    report_focus(false);
    // Takes away a notice left from an earlier share without going through close_notice, which
    // would report the focus regained in the middle of this share.
    overlay::remove(kNotice);
    engine::Object* root = overlay::make_canvas(kNotice, overlay::kOrder + 2);
    engine::Object* box = overlay::make_rect("Panel", root, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0},
                                             {-330, -130, 0}, {330, 130, 0});
    box->add_component<engine::Image>()->color = {0.1f, 0.12f, 0.2f, 0.96f};
    // A dialog over the result panel: nothing beneath takes a tap until it closes.
    box->add_component<engine::Modal>();
    overlay::add_text(box, "Title", chooser_title, {0.05f, 0.7f, 0}, {0.95f, 0.92f, 0});
    overlay::add_text(box, "Message",
                      copied ? "Your challenge is on the clipboard: paste it anywhere to share it."
                             : "The clipboard is not available here.",
                      {0.05f, 0.42f, 0}, {0.95f, 0.66f, 0})
        ->font_size = 24;
    overlay::add_button(box, "Ok", "OK", {0.5f, 0, 0}, {-80, 20, 0}, {80, 80, 0},
                        {0.2f, 0.6f, 0.3f, 1})
        ->add_listener([this] { close_notice(); });
    box->find_child("Ok")->add_component<engine::BackKey>();
    auto* timer = root->add_component<ShareNotice>();
    timer->seconds_left = kNoticeSeconds;
    timer->on_timeout = [this] { close_notice(); };
}

void DesktopShare::close_notice() {
    overlay::remove(kNotice);
    if (!open_) return;
    // Cleared before the report, so a close_notice call made in response to it stops at the check
    // above.
    open_ = false;
    report_focus(true);
}
