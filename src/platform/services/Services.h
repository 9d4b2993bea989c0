#pragma once
// The seams to the world outside the game: advertising, analytics, the share sheet, external
// links and quitting. Each is an interface; the game asks `Services` whether one is present and
// skips the call when it is not. Headless implementations keep what they were asked in memory so
// that scripts and tests can check it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// Advertising layer. A rewarded video's completion callback runs on the main thread, at most once
// per request, and only when the video was watched to the end.
class AdService {
  public:
    virtual ~AdService() = default;
    virtual void show_interstitial() = 0;
    virtual void show_top_banner() = 0;
    virtual void hide_banner() = 0;
    virtual bool rewarded_ready() const = 0;
    virtual void show_rewarded(std::function<void()> on_completed) = 0;

    // Once the player has declined consent the game asks for non-personalised ads only; an
    // implementation reads this flag with every request it makes.
    void set_personalised(bool allowed) { personalised_ = allowed; }
    bool personalised() const { return personalised_; }

  private:
    bool personalised_ = true;
};

using AnalyticsValue = std::variant<std::int64_t, double, std::string>;
using AnalyticsEntries = std::map<std::string, AnalyticsValue>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsEntries entries;
};

class AnalyticsService {
  public:
    virtual ~AnalyticsService() = default;
    // Sends one event, unless the player declined consent: then nothing is sent at all.
    void custom_event(const std::string& name, const AnalyticsEntries& entries) {
        if (allowed_) send(name, entries);
    }
    void set_allowed(bool allowed) { allowed_ = allowed; }
    bool allowed() const { return allowed_; }

  protected:
    virtual void send(const std::string& name, const AnalyticsEntries& entries) = 0;

  private:
    bool allowed_ = true;
};

// The system share sheet: a plain-text message with a subject, offered through the system's
// chooser under a title. A real sheet takes the application's focus while it is open and gives it
// back when the player returns; the platform reports that to the engine. Stand-ins for the sheet
// report it through `focus_changed` (wired to the engine by whoever installs them).
// Implementations: AndroidShare (JNI, src/platform/services/android), DesktopShare (clipboard and
// a notice, src/platform/render), RecordingShare (headless, below).
class ShareService {
  public:
    virtual ~ShareService() = default;
    // Whether a share sheet can open here; when not, the game skips the share.
    virtual bool available() const { return true; }
    virtual void share_text(const std::string& subject, const std::string& body,
                            const std::string& chooser_title) = 0;

    std::function<void(bool focused)> focus_changed;

  protected:
    void report_focus(bool focused) {
        if (focus_changed) focus_changed(focused);
    }
};

class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    virtual void open(const std::string& url) = 0;
};

class AppQuit {
  public:
    virtual ~AppQuit() = default;
    virtual void quit() = 0;
    virtual bool quit_requested() const = 0;
};

// --- Headless implementations ---------------------------------------------------------------

class HeadlessAds : public AdService {
  public:
    void show_interstitial() override {
        ++interstitials;
        count_personalised();
    }
    void show_top_banner() override {
        ++banners;
        banner_shown = true;
        count_personalised();
    }
    void hide_banner() override { banner_shown = false; }
    bool rewarded_ready() const override { return true; }
    // A second request while one is pending replaces it: only the newest can complete.
    void show_rewarded(std::function<void()> on_completed) override;
    bool rewarded_pending() const { return static_cast<bool>(pending_); }
    // Finishes the pending video: `complete` runs its callback once, skipping drops it.
    // Returns false when no video was pending.
    bool finish_rewarded(bool complete);

    int interstitials = 0;
    int banners = 0;
    int rewarded_requests = 0;
    // Requests of any kind made while personalised ads were allowed.
    int personalised_requests = 0;
    bool banner_shown = false;

  private:
    void count_personalised() {
        if (personalised()) ++personalised_requests;
    }
    std::function<void()> pending_;
};

// Keeps every event in memory and, when given a file, appends one JSON line per event to it.
class RecordingAnalytics : public AnalyticsService {
  public:
    explicit RecordingAnalytics(std::filesystem::path log_file = {});
    const std::vector<AnalyticsEvent>& events() const { return events_; }

  protected:
    void send(const std::string& name, const AnalyticsEntries& entries) override;

  private:
    std::filesystem::path log_file_;
    std::vector<AnalyticsEvent> events_;
    bool log_failed_ = false;  // the first failure is logged; later ones would only repeat it
};

struct SharedText {
    std::string subject;
    std::string body;
    std::string chooser_title;
};

// Records each share and stands in for the sheet: it takes the focus away until `player_returns`.
class RecordingShare : public ShareService {
  public:
    void share_text(const std::string& subject, const std::string& body,
                    const std::string& chooser_title) override;
    // The player comes back from the sheet: it closes and the focus returns. False when no sheet
    // was open.
    bool player_returns();
    bool sheet_open() const { return sheet_open_; }
    std::vector<SharedText> shared;

  private:
    bool sheet_open_ = false;
};

class RecordingLinks : public LinkOpener {
  public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

class FlagQuit : public AppQuit {
  public:
    void quit() override { requested_ = true; }
    bool quit_requested() const override { return requested_; }

  private:
    bool requested_ = false;
};

// The process's services. A null pointer means "not present" and the game skips the call.
struct Services {
    std::unique_ptr<AdService> ads;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<ShareService> share;
    std::unique_ptr<LinkOpener> links;
    std::unique_ptr<AppQuit> quit;

    // Headless set: HeadlessAds, RecordingAnalytics writing "analytics.jsonl" into data_dir (when
    // not empty), RecordingShare, RecordingLinks, FlagQuit.
    static Services headless(const std::filesystem::path& data_dir);
};
