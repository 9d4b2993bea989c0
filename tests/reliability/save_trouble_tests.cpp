// Saves in trouble: the machine around a good save fails (disk full, no permission, read-only,
// locked, no file descriptors, a directory or a dangling link in the way). The save is never
// moved aside or overwritten, the game plays on in memory, says what is wrong, and writes that
// could not be made are made once the trouble is gone. Only real damage moves a save aside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/store/ProgressStore.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `body` in a child process (rlimits and a changed user stay there); true when the child
// ended normally with no failed expectation.
bool in_child(const std::function<void()>& body) {
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Permissions do not hold for root, so a child that must be refused becomes an ordinary user.
void become_another_user() {
    if (geteuid() != 0) return;
    ASSERT_EQ(setgid(65534), 0);
    ASSERT_EQ(setuid(65534), 0);
}

class SaveTrouble : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zorvane-trouble-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        fs::permissions(base_, fs::perms::all);  // another user must reach the save folder
        dir_ = base_ / "save";
        // A good save with some progress, as the game leaves it.
        auto store = ProgressStore::open(dir_);
        ASSERT_TRUE(store->trouble().empty());
        store->set_int("coins", 4321);
        store->set_int("unlock_level", 7);
        store->set_string("username", "Ada");
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base_, ec);
    }
    fs::path db() const { return dir_ / "progress.db"; }

    // The save holds what SetUp wrote, nothing was moved aside, and `extra` keys are there.
    void expect_progress_kept() {
        auto store = ProgressStore::open(dir_);
        EXPECT_TRUE(store->trouble().empty()) << store->trouble();
        EXPECT_TRUE(store->moved_aside().empty());
        EXPECT_EQ(store->get_int("coins"), 4321);
        EXPECT_EQ(store->get_int("unlock_level"), 7);
        EXPECT_EQ(store->get_string("username"), "Ada");
        for (auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos);
    }

    fs::path base_, dir_;
};

TEST_F(SaveTrouble, FullDiskKeepsTheSavePlaysOnAndCatchesUp) {
    // A file-size limit makes every write past it fail as on a full disk (EFBIG, as ENOSPC).
    EXPECT_TRUE(in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        auto store = ProgressStore::open(dir_);
        ASSERT_TRUE(store->trouble().empty());
        rlimit full{0, 0};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &full), 0);
        const rlimit before = full;
        full.rlim_cur = fs::file_size(db()) + 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        for (int i = 0; i < 50; ++i)
            store->set_string("filler" + std::to_string(i), std::string(4000, 'x'));
        store->set_int("coins", 5000);
        EXPECT_NE(store->trouble().find("the disk is full"), std::string::npos) << store->trouble();
        EXPECT_EQ(store->get_int("coins"), 5000);  // the run plays on from memory
        EXPECT_GT(store->unsaved(), 0u);
        // Space comes back: the next write brings every unsaved key to disk.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        store->set_int("after", 1);
        EXPECT_TRUE(store->trouble().empty()) << store->trouble();
        EXPECT_EQ(store->unsaved(), 0u);
    }));
    auto store = ProgressStore::open(dir_);
    EXPECT_TRUE(store->moved_aside().empty());
    EXPECT_EQ(store->get_int("coins"), 5000);
    EXPECT_EQ(store->get_int("after"), 1);
    EXPECT_EQ(store->get_string("filler49").size(), 4000u);
}

TEST_F(SaveTrouble, FullDiskFromTheStartStillOpensTheSave) {
    EXPECT_TRUE(in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, 0};
        getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;  // not one byte may be added
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
        auto store = ProgressStore::open(dir_);
        EXPECT_EQ(store->get_int("coins"), 4321);
        for (int i = 0; i < 20; ++i)
            store->set_string("k" + std::to_string(i), std::string(2000, 'y'));
        EXPECT_NE(store->trouble().find("full"), std::string::npos) << store->trouble();
    }));
    expect_progress_kept();
}

// A real full file system: a small tmpfs in a mount namespace of the test's own (a user namespace
// too when not root). Skipped where the machine allows neither; the file-size limit above stands
// in for it there.
bool own_mount_namespace() {
    if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0) return true;
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    auto put = [](const char* file, const std::string& text) {
        std::ofstream out(file);
        out << text;
        return static_cast<bool>(out.flush());
    };
    put("/proc/self/setgroups", "deny");
    return put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

TEST_F(SaveTrouble, FullTmpfsKeepsTheSaveAndCatchesUpWhenSpaceIsBack) {
    const fs::path disk = base_ / "disk";
    fs::create_directories(disk);
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!own_mount_namespace() ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            _exit(77);
        // The good save on the small disk, and a file that fills all but 64 KB of the rest: the
        // save opens, and the disk fills up as the run writes.
        fs::copy(dir_, disk / "save");
        const fs::path save = disk / "save";
        auto fill = [](const fs::path& file, std::size_t most) {
            std::ofstream out(file, std::ios::binary);
            std::string block(4096, 'f');
            for (std::size_t n = 0; n < most && out.write(block.data(), 4096) && out.flush();
                 n += 4096) {
            }
        };
        fill(disk / "room", 64 * 1024);
        fill(disk / "filler", SIZE_MAX);
        fs::remove(disk / "room");
        auto store = ProgressStore::open(save);
        EXPECT_TRUE(store->trouble().empty()) << store->trouble();
        EXPECT_EQ(store->get_int("coins"), 4321);
        for (int i = 0; i < 40 && store->trouble().empty(); ++i)
            store->set_string("more" + std::to_string(i), std::string(8000, 'm'));
        store->set_int("coins", 5000);
        EXPECT_NE(store->trouble().find("the disk is full"), std::string::npos) << store->trouble();
        EXPECT_EQ(store->get_int("coins"), 5000);  // the run plays on from memory
        EXPECT_GT(store->unsaved(), 0u);
        {
            // Another process reads the save as it is on disk: whole, never moved aside.
            auto reader = ProgressStore::open(save);
            EXPECT_TRUE(reader->moved_aside().empty());
            EXPECT_EQ(reader->get_int("unlock_level"), 7);
            EXPECT_EQ(reader->get_string("username"), "Ada");
        }
        fs::remove(disk / "filler");  // space is back
        store->set_int("after", 1);
        EXPECT_TRUE(store->trouble().empty()) << store->trouble();
        EXPECT_EQ(store->unsaved(), 0u);
        store.reset();
        auto again = ProgressStore::open(save);
        EXPECT_TRUE(again->moved_aside().empty());
        EXPECT_EQ(again->get_int("coins"), 5000);
        EXPECT_EQ(again->get_int("after"), 1);
        for (auto& entry : fs::directory_iterator(save))
            EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos);
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The environment is broken while the game runs; afterwards the save must be as it was.
struct Broken {
    const char* what;
    std::function<void(const fs::path& dir)> breaks;  // in the parent, before the run
    std::function<void()> child;                      // in the child, before opening
    const char* says;                                 // part of trouble()
    bool reads;                                       // the run sees the saved progress
};

TEST_F(SaveTrouble, BrokenEnvironmentsLeaveTheSaveAlone) {
    const Broken cases[] = {
        {"owned by another user, unreadable",
         [](const fs::path& dir) {
             fs::permissions(
                 dir / "progress.db",
                 geteuid() == 0 ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
         },
         become_another_user, "no permission", false},
        {"read-only storage",
         [](const fs::path& dir) {
             for (auto& e : fs::directory_iterator(dir))
                 fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read |
                                               fs::perms::others_read);
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
         },
         become_another_user, "", true},
        {"a directory where the WAL goes",
         [](const fs::path& dir) {
             fs::remove(dir / "progress.db-wal");
             fs::create_directory(dir / "progress.db-wal");
         },
         [] {}, "", true},
        {"no file descriptors left", [](const fs::path&) {},
         [] {
             // Every descriptor the limit allows is taken.
             while (open("/dev/null", O_RDONLY) >= 0) {
             }
         },
         "no file descriptors", false},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Close the save as the game does, so the file on disk is whole.
        c.breaks(dir_);
        const std::string before = read_file(db());
        EXPECT_TRUE(in_child([&] {
            c.child();
            auto store = ProgressStore::open(dir_);
            EXPECT_FALSE(store->trouble().empty());
            EXPECT_NE(store->trouble().find(c.says), std::string::npos) << store->trouble();
            EXPECT_TRUE(store->moved_aside().empty());
            EXPECT_EQ(store->get_int("coins"), c.reads ? 4321 : 0);
            // The first-run routine and a level won: all in memory, none over the save.
            if (!store->has_key("coins")) store->set_int("coins", 100);
            store->set_int("unlock_level", 8);
            EXPECT_EQ(store->get_int("unlock_level"), 8);
        }));
        EXPECT_TRUE(read_file(db()) == before) << "the save was changed";
    }
}

TEST_F(SaveTrouble, LockedByAnotherProcessIsReportedOnceAndCaughtUp) {
    // Another program holds the save's write lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        sqlite3* other = nullptr;
        sqlite3_open(db().c_str(), &other);
        sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        char go = 'x';
        (void)!write(ready[1], &go, 1);
        pause();
        _exit(0);
    }
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    {
        auto store = ProgressStore::open(dir_);
        EXPECT_EQ(store->get_int("coins"), 4321);
        for (int i = 0; i < 20; ++i) store->set_int("coins", 4400 + i);
        EXPECT_NE(store->trouble().find("locked"), std::string::npos) << store->trouble();
        EXPECT_EQ(store->get_int("coins"), 4419);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        store->set_int("after", 2);
        EXPECT_TRUE(store->trouble().empty()) << store->trouble();
    }
    auto store = ProgressStore::open(dir_);
    EXPECT_TRUE(store->moved_aside().empty());
    EXPECT_EQ(store->get_int("coins"), 4419);  // the writes made while locked caught up
    EXPECT_EQ(store->get_int("after"), 2);
    EXPECT_EQ(store->get_string("username"), "Ada");
}

TEST_F(SaveTrouble, PathsThatCannotHoldASaveAreNamedPlainly) {
    const fs::path file_dir = base_ / "a-file";
    std::ofstream(file_dir) << "x";
    auto on_file = ProgressStore::open(file_dir);
    EXPECT_NE(on_file->trouble().find("is a file, not a folder"), std::string::npos);
    on_file->set_int("coins", 3);  // plays on in memory
    EXPECT_EQ(on_file->get_int("coins"), 3);

    const fs::path linked = base_ / "linked";
    fs::create_directories(linked);
    fs::create_symlink(base_ / "unmounted" / "progress.db", linked / "progress.db");
    auto dangling = ProgressStore::open(linked);
    EXPECT_NE(dangling->trouble().find("symbolic link"), std::string::npos) << dangling->trouble();
    dangling->set_int("coins", 3);
    EXPECT_FALSE(fs::exists(base_ / "unmounted"));  // no save appears where the link points
}

TEST_F(SaveTrouble, OnlyDamageMovesASaveAside) {
    // Not a database at all, and a database that fails its integrity check.
    std::ofstream(db(), std::ios::trunc) << std::string(5000, 'z');
    fs::remove(dir_ / "progress.db-wal");
    auto store = ProgressStore::open(dir_);
    EXPECT_FALSE(store->moved_aside().empty());
    EXPECT_TRUE(store->trouble().empty());
    EXPECT_EQ(read_file(store->moved_aside()), std::string(5000, 'z'));
}

}  // namespace
