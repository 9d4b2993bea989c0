/*
 * Keeps in memory what the game asks of its services, so that a script can check it and play the
 * part of the outside world. Each request is recorded as it arrives; a pending video or an open
 * sheet then waits until finish_rewarded or player_returns ends it. Analytics events also go to a
 * file when one is set.
 */
#include "platform/services/Services.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/log/Log.h"

extern char** environ;

// --- Ads --------------------------------------------------------------------------------------

void HeadlessAds::show_rewarded(std::function<void()> on_completed) {
    ++rewarded_requests;
    count_personalised();
    pending_ = std::move(on_completed);
}

bool HeadlessAds::finish_rewarded(bool complete) {
    if (!pending_) return false;
    // Taken out before the call so that a callback asking for another video starts a new
    // request instead of running this one again.
    std::function<void()> callback = std::move(pending_);
    // A moved-from std::function may still hold something, so it is emptied by hand; otherwise
    // rewarded_pending could stay true after the video has ended.
    pending_ = nullptr;
    if (complete) callback();
    return true;
}

// --- Analytics --------------------------------------------------------------------------------

RecordingAnalytics::RecordingAnalytics(std::filesystem::path log_file)
    : log_file_(std::move(log_file)) {}

void RecordingAnalytics::send(const std::string& name, const AnalyticsEntries& entries) {
    events_.push_back({name, entries});
    if (log_file_.empty() || log_failed_) return;

    nlohmann::json line;
    line["name"] = name;
    // Set as an object first, so an event without entries still carries the key:
    // {"entries":{},"name":"x"}.
    line["entries"] = nlohmann::json::object();
    for (const auto& entry : entries) {
        std::visit([&](const auto& v) { line["entries"][entry.first] = v; }, entry.second);
    }
    // Invalid UTF-8 in a name must not stop the game: it is written with replacement marks.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    std::error_code ec;
    if (log_file_.has_parent_path())
        std::filesystem::create_directories(log_file_.parent_path(), ec);
    std::ofstream out(log_file_, std::ios::app | std::ios::binary);
    if (out) out << text << '\n';
    // Flushing brings out a write error, such as a full disk, before the stream is checked. One
    // failure sets log_failed_, and later events skip the file.
    out.flush();
    if (!out) {
        log_failed_ = true;
        logging::warn("analytics: cannot write to ", log_file_,
                      (ec ? " (" + ec.message() + ")" : std::string()),
                      "; events are kept in memory only");
    }
}

// --- Share -------------------------------------------------------------------------------------

void RecordingShare::share_text(const std::string& subject, const std::string& body,
                                const std::string& chooser_title) {
    shared.push_back({subject, body, chooser_title});
    // Set before the focus report, so a listener that asks sheet_open already sees true.
    sheet_open_ = true;
    report_focus(false);
}

bool RecordingShare::player_returns() {
    if (!sheet_open_) return false;
    sheet_open_ = false;
    report_focus(true);
    return true;
}

// --- The headless set -------------------------------------------------------------------------

Services Services::headless(const std::filesystem::path& data_dir) {
    Services services;
    services.ads = std::make_unique<HeadlessAds>();
    // An empty data_dir must stay an empty path: joined with the file name it would point into the
    // working directory.
    services.analytics = std::make_unique<RecordingAnalytics>(
        data_dir.empty() ? std::filesystem::path() : data_dir / "analytics.jsonl");
    services.share = std::make_unique<RecordingShare>();
    services.links = std::make_unique<RecordingLinks>();
    services.quit = std::make_unique<FlagQuit>();
    return services;
}
