/*
 * Checks the recording services used without a real platform, and the do-nothing ones a Services
 * holds where nothing was set. A rewarded video takes two steps: show_rewarded keeps a callback,
 * then finish_rewarded uses it up and runs it only if the video was completed. Analytics events
 * are followed into memory and into a file of one JSON object per line, which is read back from
 * disk while the recorder is still alive. Tests that write files declare their TempDir first, so
 * it is destroyed after the services that use it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/services/Services.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
  public:
    TempDir() {
        // The counter separates directories within a process and the process ID separates parallel
        // runs. The random part covers a reused ID whose old directory was left behind.
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("zorvane-services-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // With an error_code, a failed removal is ignored. An exception leaving a destructor would
        // end the test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The final newline adds no empty entry, so the size equals the number of records. A file that
// cannot be opened gives an empty list.
std::vector<std::string> read_lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(HeadlessAdsTest, CompletedVideoRewardsExactlyOnce) {
    HeadlessAds ads;
    int rewards = 0;
    // The result tells whether a request was waiting, not whether a reward was given: a skipped
    // video below also returns true.
    EXPECT_FALSE(ads.finish_rewarded(true)) << "nothing was pending";

    ads.show_rewarded([&] { ++rewards; });
    EXPECT_TRUE(ads.rewarded_pending());
    EXPECT_TRUE(ads.finish_rewarded(true));
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(ads.rewarded_pending());
    EXPECT_FALSE(ads.finish_rewarded(true));
    EXPECT_EQ(rewards, 1);

    ads.show_rewarded([&] { ++rewards; });
    // Skipping uses up the request without a reward, so finishing again finds nothing to pay out.
    EXPECT_TRUE(ads.finish_rewarded(false));  // skipped
    EXPECT_FALSE(ads.rewarded_pending());
    EXPECT_FALSE(ads.finish_rewarded(true));
    EXPECT_EQ(rewards, 1);
    // Counts calls to show_rewarded, including the skipped one: two requests, one reward.
    EXPECT_EQ(ads.rewarded_requests, 2);
}

TEST(HeadlessAdsTest, NewerRequestReplacesPendingOne) {
    HeadlessAds ads;
    int first = 0;
    int second = 0;
    ads.show_rewarded([&] { ++first; });
    ads.show_rewarded([&] { ++second; });
    // There is one slot and no queue: the first callback is dropped without being run, and the
    // second finish finds nothing.
    EXPECT_TRUE(ads.finish_rewarded(true));
    EXPECT_FALSE(ads.finish_rewarded(true));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(ads.rewarded_requests, 2);
}

TEST(HeadlessAdsTest, CallbackMayRequestAnotherVideo) {
    HeadlessAds ads;
    int rewards = 0;
    // The two callbacks add different amounts, so the total tells which ran: 1 after the first
    // video, 1 + 10 = 11 after the second. The slot must be emptied before the callback runs, as
    // emptying it afterwards would wipe the new request.
    std::function<void()> reward_and_ask_again = [&] {
        ++rewards;
        ads.show_rewarded([&] { rewards += 10; });
    };
    ads.show_rewarded(reward_and_ask_again);
    EXPECT_TRUE(ads.finish_rewarded(true));
    EXPECT_EQ(rewards, 1);
    ASSERT_TRUE(ads.rewarded_pending()) << "the request made inside the callback was lost";
    EXPECT_TRUE(ads.finish_rewarded(true));
    EXPECT_EQ(rewards, 11);
    EXPECT_FALSE(ads.rewarded_pending());
}

TEST(RecordingAnalyticsTest, WritesOneJsonObjectPerEvent) {
    TempDir tmp;
    // Neither parent directory exists yet, so the recorder has to create both.
    const fs::path file = tmp.path() / "nested" / "deeper" / "analytics.jsonl";
    RecordingAnalytics analytics(file);
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Had it passed
    // through a double on the way, it would not come back unchanged.
    analytics.custom_event("level_complete", {{"level", std::int64_t{3}},
                                              {"big", std::int64_t{9'007'199'254'740'993}},
                                              {"time", 41.25},
                                              {"bus", std::string("city \"red\"\n")}});
    analytics.custom_event("app_start", {});

    ASSERT_EQ(analytics.events().size(), 2u);
    EXPECT_EQ(analytics.events()[0].name, "level_complete");
    EXPECT_EQ(std::get<double>(analytics.events()[0].entries.at("time")), 41.25);

    // The recorder is still open here, so each event must reach the file when it is recorded, not
    // when the recorder closes.
    const auto lines = read_lines(file);
    ASSERT_EQ(lines.size(), 2u);
    const auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first.at("name"), "level_complete");
    const auto& entries = first.at("entries");
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries.at("level").is_number_integer());
    EXPECT_EQ(entries.at("level").get<std::int64_t>(), 3);
    EXPECT_TRUE(entries.at("big").is_number_integer());
    EXPECT_EQ(entries.at("big").get<std::int64_t>(), 9'007'199'254'740'993);
    EXPECT_TRUE(entries.at("time").is_number_float());
    EXPECT_EQ(entries.at("time").get<double>(), 41.25);
    // The line break in this value has to be escaped in the file, or the record would spread over
    // two lines and the count above would be wrong.
    EXPECT_EQ(entries.at("bus").get<std::string>(), "city \"red\"\n");

    const auto second = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(second.at("name"), "app_start");
    EXPECT_TRUE(second.at("entries").is_object());
    EXPECT_TRUE(second.at("entries").empty());

    // A later session appends to the same file.
    RecordingAnalytics again(file);
    // Neither byte can occur in UTF-8. Each is replaced by U+FFFD, which is the three bytes EF BF
    // BD, so two marks are expected.
    again.custom_event("app_start", {{"bad utf8", std::string("\xff\xfe")}});
    EXPECT_EQ(read_lines(file).size(), 3u);
    // Invalid UTF-8 is written with replacement marks rather than breaking the line.
    const auto third = nlohmann::json::parse(read_lines(file).back());
    EXPECT_EQ(third.at("entries").at("bad utf8"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(RecordingAnalyticsTest, UnwritableFileIsReportedOnceAndIgnored) {
    TempDir tmp;
    // An ordinary file stands where a directory is needed, so the path cannot be created even by a
    // user with full permissions.
    std::ofstream(tmp.path() / "plain-file") << "x";
    RecordingAnalytics analytics(tmp.path() / "plain-file" / "analytics.jsonl");

    // Capture begins after construction, so the message has to come from recording an event.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) analytics.custom_event("tick", {{"i", std::int64_t{i}}});
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(analytics.events().size(), 3u);
    const auto first = log.find("cannot write");
    ASSERT_NE(first, std::string::npos) << "the failure was not logged";
    // Searches again from just past the first hit, so a second message for the later events would
    // be found.
    EXPECT_EQ(log.find("cannot write", first + 1), std::string::npos) << log;
}

TEST(ServicesTest, HeadlessSetRecordsEverythingAndOpensNothing) {
    TempDir tmp;
    Services services = Services::headless(tmp.path());
    ASSERT_TRUE(services.ads->present() && services.analytics->present() &&
                services.share->available() && services.links->present() &&
                services.quit->present());
    services.analytics->custom_event("start", {{"n", std::int64_t{1}}});
    services.links->open("https://example.com");
    services.share->share_text("subject", "message", "title");
    services.quit->quit();

    EXPECT_EQ(read_lines(tmp.path() / "analytics.jsonl").size(), 1u);
    // The cast checks the concrete type: a service that really opened links would give null here.
    auto* links = dynamic_cast<RecordingLinks*>(services.links.get());
    ASSERT_NE(links, nullptr) << "headless must never start a real viewer";
    EXPECT_EQ(links->opened, std::vector<std::string>{"https://example.com"});
    EXPECT_TRUE(services.quit->quit_requested());
    auto* share = dynamic_cast<RecordingShare*>(services.share.get());
    ASSERT_NE(share, nullptr);
    ASSERT_EQ(share->shared.size(), 1u);
    EXPECT_EQ(share->shared[0].chooser_title, "title");

    // With an empty path there is no file to read, so the event is looked for in memory.
    Services memory_only = Services::headless({});
    memory_only.analytics->custom_event("start", {});
    EXPECT_EQ(dynamic_cast<RecordingAnalytics&>(*memory_only.analytics).events().size(), 1u);
}

TEST(ServicesTest, WhatNothingServesIsAStandInThatDoesNothing) {
    Services none;
    none.ads = std::make_unique<HeadlessAds>();
    // Assigning null brings back a do-nothing service rather than a null pointer, so the calls
    // below need no check first.
    none.ads = nullptr;  // taken away again: the stand-in is back
    EXPECT_FALSE(none.ads->present());
    EXPECT_FALSE(none.ads->rewarded_ready());
    bool rewarded = false;
    // The request is dropped: the callback neither runs at once nor waits for later.
    none.ads->show_rewarded([&] { rewarded = true; });
    none.ads->show_interstitial();
    EXPECT_FALSE(rewarded);
    EXPECT_FALSE(none.analytics->present());
    none.analytics->custom_event("start", {});
    EXPECT_FALSE(none.share->available());
    EXPECT_FALSE(none.links->present());
    none.links->open("https://example.com");
    none.quit->quit();
    EXPECT_FALSE(none.quit->present());
    EXPECT_FALSE(none.quit->quit_requested());
    // The temporary Services is gone after this statement, so take must hand over ownership for
    // the object to be usable on the next line.
    auto taken = Services::headless({}).quit.take();
    EXPECT_TRUE(taken && taken->present());
}

}  // namespace
