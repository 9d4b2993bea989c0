#pragma once
// The seams to the world outside the game: advertising, analytics, the share sheet, external
// links and quitting. Each is an interface, and each is always there: where nothing serves one,
// a no-op stands in that does nothing and says so (`present()` is false), so the game calls
// without checking and a run without, say, an ad layer plays the same minus the ads. Headless
// implementations keep what they were asked in memory so that scripts and tests can check it.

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
    // False for the stand-in where no ad layer is present.
    virtual bool present() const { return true; }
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
    virtual bool present() const { return true; }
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
// a notice, src/promo, beside the desktop ad overlays), RecordingShare (headless, below).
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
    virtual bool present() const { return true; }
    virtual void open(const std::string& url) = 0;
};

class AppQuit {
  public:
    virtual ~AppQuit() = default;
    virtual bool present() const { return true; }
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

// --- Where nothing serves one ------------------------------------------------------------------

class NoAds final : public AdService {
  public:
    bool present() const override { return false; }
    void show_interstitial() override {}
    void show_top_banner() override {}
    void hide_banner() override {}
    bool rewarded_ready() const override { return false; }
    // No video plays, so the reward never comes.
    void show_rewarded(std::function<void()>) override {}
};

class NoAnalytics final : public AnalyticsService {
  public:
    bool present() const override { return false; }

  protected:
    void send(const std::string&, const AnalyticsEntries&) override {}
};

class NoShare final : public ShareService {
  public:
    bool available() const override { return false; }
    void share_text(const std::string&, const std::string&, const std::string&) override {}
};

class NoLinks final : public LinkOpener {
  public:
    bool present() const override { return false; }
    void open(const std::string&) override {}
};

class NoQuit final : public AppQuit {
  public:
    bool present() const override { return false; }
    void quit() override {}
    bool quit_requested() const override { return false; }
};

// One service: never null. Given nothing (or null), it holds the no-op stand-in.
template <typename T, typename None>
class ServiceSlot {
  public:
    ServiceSlot() : service_(std::make_unique<None>()) {}
    ServiceSlot& operator=(std::unique_ptr<T> service) {
        service_ = service ? std::move(service) : std::make_unique<None>();
        return *this;
    }
    void reset() { service_ = std::make_unique<None>(); }
    T* operator->() const { return service_.get(); }
    T& operator*() const { return *service_; }
    T* get() const { return service_.get(); }
    // Hands the service over; the slot keeps the stand-in.
    std::unique_ptr<T> take() {
        auto out = std::move(service_);
        reset();
        return out;
    }

  private:
    std::unique_ptr<T> service_;
};

// The game's services, set once where the game is put together (the runner, a test fixture).
struct Services {
    ServiceSlot<AdService, NoAds> ads;
    ServiceSlot<AnalyticsService, NoAnalytics> analytics;
    ServiceSlot<ShareService, NoShare> share;
    ServiceSlot<LinkOpener, NoLinks> links;
    ServiceSlot<AppQuit, NoQuit> quit;

    // Headless set: HeadlessAds, RecordingAnalytics writing "analytics.jsonl" into data_dir (when
    // not empty), RecordingShare, RecordingLinks, FlagQuit.
    static Services headless(const std::filesystem::path& data_dir);
};
