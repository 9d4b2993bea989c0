/*
 * Checks that the key-value save in progress.db keeps what was written through a reopen, a killed
 * process and damage to the file. Tests usually write through one store, let it be destroyed and
 * open another on the same directory, so the values read come from disk. Others put raw bytes or
 * SQL into the file to make states a store would not write. A save that cannot be read must be
 * moved aside whole, with its new path given by moved_aside, while a fresh one takes its place.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/store/ProgressStore.h"

namespace fs = std::filesystem;

namespace {

// Reads the file byte for byte. A missing file gives an empty string, not an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The standard fixes the output of mt19937, so the same size and seed give the same bytes again.
// Tests use this to rebuild the expected contents instead of keeping a copy.
std::string garbage(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// Runs SQL straight on a save file, to build saves the game itself would never write.
void exec_sql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // An ASSERT in a helper leaves only the helper. The calling test goes on, though it is marked
    // as failed.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before SQLite's own buffer is freed, and the database is closed before
    // the check, so a failure leaves nothing open.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Gives -1 if any step fails, so a save that cannot be read is not mistaken for an empty one.
int count_rows(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int rows = -1;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM progress", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        rows = sqlite3_column_int(stmt, 0);
    }
    // The statement must be finalized before the close, since SQLite refuses to close a connection
    // that still has one. Both calls accept null, which covers an early failure.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Asks through a second connection, which works because SQLite records WAL mode in the file
// itself. The result is empty on failure.
std::string journal_mode(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::string mode;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        // The text belongs to the statement and is gone once it is finalized, so it is copied
        // here.
        mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return mode;
}

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // A fresh directory for each test, with a name that parallel runs do not share.
        dir_ = fs::temp_directory_path() /
               ("zorvane-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path db_file() const { return dir_ / "progress.db"; }
    std::unique_ptr<ProgressStore> open() { return ProgressStore::open(dir_); }

    // Every file in the save directory whose name marks it as a moved-aside save.
    std::vector<fs::path> aside_files() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // The -wal and -shm files that belong to a moved save share its prefix. They are left
            // out so that one damaged save counts once.
            if (name.starts_with("progress.db.corrupt-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path dir_;
};

TEST_F(StoreTest, ValuesOfEveryTypeSurviveReopen) {
    // The length is given because a plain literal would end at the zero byte and leave only "a".
    const std::string with_nul("a\0b", 3);
    {
        auto store = open();
        EXPECT_EQ(store->file(), db_file());
        store->set_int("coins", 1250);
        store->set_int("min", std::numeric_limits<std::int32_t>::min());
        store->set_int("max", std::numeric_limits<std::int32_t>::max());
        store->set_float("volume", 0.1f);
        // The smallest float above zero, negated. It becomes zero if subnormal values are flushed
        // on the way, and together with the maximum below it marks the ends of the float range.
        store->set_float("tiny", -std::numeric_limits<float>::denorm_min());
        store->set_float("far", std::numeric_limits<float>::max());
        store->set_string("name", "Bus Driver Ünal");
        store->set_string("empty", "");
        store->set_string("nul", with_nul);
        store->set_int("coins", 1300);  // overwrite keeps only the newest
        // Checked while the store is open, so the mode is the one its writes really use.
        EXPECT_EQ(journal_mode(db_file()), "wal");
    }
    auto store = open();
    EXPECT_TRUE(store->moved_aside().empty());
    EXPECT_EQ(store->get_int("coins"), 1300);
    EXPECT_EQ(store->get_int("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store->get_int("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store->get_float("volume"), 0.1f);
    EXPECT_EQ(store->get_float("tiny"), -std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(store->get_float("far"), std::numeric_limits<float>::max());
    EXPECT_EQ(store->get_string("name"), "Bus Driver Ünal");
    EXPECT_EQ(store->get_string("nul"), with_nul);
    // get_string also gives an empty string for a missing key, so only has_key and get can show
    // that this one was stored.
    EXPECT_TRUE(store->has_key("empty"));
    EXPECT_EQ(store->get("empty"), ProgressStore::Value{std::string()});
    // Comparing the whole Value checks the type as well as the number: it must still be a float,
    // not an int or a string.
    EXPECT_EQ(store->get("volume"), ProgressStore::Value{0.1f});
}

TEST_F(StoreTest, AbsentAndMismatchedKeysReadDefaults) {
    // Writing and checking are kept apart so the same expectations run against a file and against
    // memory.
    auto fill = [](ProgressStore& store) {
        store.set_int("level", 7);
        store.set_float("speed", 2.5f);
        store.set_string("car", "red");
        store.set_string("retyped", "text");
        // Replaces the string outright, so reading the key as a string must give the default, not
        // the old text.
        store.set_int("retyped", 3);  // a key holds one value of one type
    };
    auto check = [](const ProgressStore& store) {
        EXPECT_FALSE(store.has_key("missing"));
        EXPECT_EQ(store.get("missing"), std::nullopt);
        EXPECT_EQ(store.get_int("missing"), 0);
        EXPECT_EQ(store.get_float("missing"), 0.0f);
        EXPECT_EQ(store.get_string("missing"), "");

        EXPECT_TRUE(store.has_key("level"));
        // Values are not converted between types: 7 stored as an int does not read as 7.0, and 2.5
        // below does not read as 2.
        EXPECT_EQ(store.get_float("level"), 0.0f);
        EXPECT_EQ(store.get_string("level"), "");
        EXPECT_EQ(store.get_int("speed"), 0);
        EXPECT_EQ(store.get_string("speed"), "");
        EXPECT_EQ(store.get_int("car"), 0);
        EXPECT_EQ(store.get_float("car"), 0.0f);
        EXPECT_EQ(store.get_string("retyped"), "");
        EXPECT_EQ(store.get_int("retyped"), 3);
    };
    {
        SCOPED_TRACE("reopened file");
        // Each temporary store lives until the end of its statement, so the writer is closed
        // before the reader opens the file.
        fill(*open());
        check(*open());
    }
    {
        SCOPED_TRACE("in memory");
        auto store = ProgressStore::in_memory();
        EXPECT_TRUE(store->file().empty());
        fill(*store);
        check(*store);
    }
}

TEST_F(StoreTest, KeysAreCaseSensitive) {
    {
        auto store = open();
        store->set_int("Parking_level", 4);
        store->set_int("parking_level", 9);
        store->set_int("PARKING_LEVEL", 12);
    }
    auto store = open();
    EXPECT_EQ(store->get_int("Parking_level"), 4);
    EXPECT_EQ(store->get_int("parking_level"), 9);
    EXPECT_EQ(store->get_int("PARKING_LEVEL"), 12);
    // This spelling was not written, so a lookup that ignores case would wrongly find it.
    EXPECT_FALSE(store->has_key("parking_Level"));
}

TEST_F(StoreTest, DeleteSurvivesReopen) {
    {
        auto store = open();
        store->set_int("keep", 1);
        store->set_string("gone", "bye");
        store->delete_key("gone");
        // Deleting a key that does not exist must pass without an error.
        store->delete_key("never-there");
        // Checked here and again after the reopen, as a delete could take effect in the open store
        // and still not reach the file.
        EXPECT_FALSE(store->has_key("gone"));
    }
    {
        auto store = open();
        EXPECT_FALSE(store->has_key("gone"));
        EXPECT_EQ(store->get_int("keep"), 1);
        // A deleted key can be written again, with another type.
        store->set_float("gone", 3.0f);
    }
    // The store that wrote this value was closed at the end of its block, so the new type has gone
    // through the file too.
    EXPECT_EQ(open()->get_float("gone"), 3.0f);
}

TEST_F(StoreTest, HostileTextIsStoredVerbatim) {
    const std::vector<std::string> texts = {
        "x'); DROP TABLE progress;--",
        "\"double\" and 'single' quotes",
        "a;b;c",
        "'",
        "%s %d %n",
        "?1 ?2 :name @x $y",
        "line\nbreak\ttab",
        "Robert'); DELETE FROM progress WHERE key LIKE '%",
    };
    {
        auto store = open();
        // An ordinary row that would vanish if one of the texts ran as SQL and emptied or dropped
        // the table.
        store->set_int("anchor", 42);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Each text is used once as a key and once as a value, since both have to be passed to
            // SQLite as data.
            store->set_string(texts[i], texts[i] + "#value");
            store->set_string("v" + std::to_string(i), texts[i]);
        }
    }
    auto store = open();
    EXPECT_EQ(store->get_int("anchor"), 42);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(store->get_string(texts[i]), texts[i] + "#value");
        EXPECT_EQ(store->get_string("v" + std::to_string(i)), texts[i]);
    }
    // One anchor plus two rows for each of the 8 texts makes 17. Fewer would mean that keys had
    // merged or rows had been deleted.
    EXPECT_EQ(count_rows(db_file()), static_cast<int>(1 + 2 * texts.size()));
}

// A child process writes keys in sequence and reports each write that returned; it is killed
// mid-stream. Every reported write must be in the save, and the save must open cleanly.
TEST_F(StoreTest, EveryReturnedWriteSurvivesSigkill) {
    constexpr int kReported = 200;
    constexpr int kWritesInChild = 1'000'000;  // never reached: the child is killed first
    // The value depends on the index, so a row holding another key's value shows up: k0 holds -3
    // and k1 holds 4.
    auto value_of = [](int i) { return i * 7 - 3; };

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit. Returning would run the rest of the test in two
    // processes, and the child's TearDown would delete the directory under the parent.
    if (child == 0) {
        ::close(fds[0]);
        // An exception must not climb back into the test runner inside the child. Exit code 2
        // means the store threw, 3 that a report could not be sent.
        try {
            auto store = ProgressStore::open(dir_);
            for (int i = 0; i < kWritesInChild; ++i) {
                store->set_int("k" + std::to_string(i), value_of(i));
                // A count, not an index, and sent only after set_int has returned. A report
                // therefore never runs ahead of what the store claims to have saved.
                const int done = i + 1;
                if (::write(fds[1], &done, sizeof done) != sizeof done) ::_exit(3);
            }
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its own write end, so a child that dies early gives end of file below
    // instead of a read that waits forever.
    int reported = 0;
    // Stops at 200 while the child is still writing. It may have saved more by the time it is
    // killed, so this number is a lower bound.
    while (reported < kReported) {
        int done = 0;
        auto* bytes = reinterpret_cast<char*>(&done);
        std::size_t got = 0;
        // A pipe read may return fewer bytes than asked for, so the number is gathered until it is
        // complete. End of file or an error leaves it short and ends the outer loop.
        while (got < sizeof done) {
            const ssize_t n = ::read(fds[0], bytes + got, sizeof done - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got != sizeof done) break;
        reported = done;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    // Checked only after the child has been killed and waited for, so a failure here leaves no
    // process behind.
    ASSERT_EQ(reported, kReported) << "the writer stopped early";
    // True only if a signal ended the child. One that ran to the end or left with an error code
    // proves nothing about being killed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer finished before it was killed";

    // The child had no chance to close its database, so this open has to recover from what it left
    // without calling the save corrupt.
    auto store = open();
    EXPECT_TRUE(store->moved_aside().empty());
    for (int i = 0; i < reported; ++i) {
        // Asked first because get_int gives 0 for a missing key, which would hide a lost write
        // behind a wrong value.
        ASSERT_TRUE(store->has_key("k" + std::to_string(i))) << "lost write " << i;
        ASSERT_EQ(store->get_int("k" + std::to_string(i)), value_of(i));
    }
    // Writes after the last report are either whole or absent, and in order.
    int present = reported;
    // Walks on from k200 to the first key that is missing.
    while (store->has_key("k" + std::to_string(present))) {
        EXPECT_EQ(store->get_int("k" + std::to_string(present)), value_of(present));
        ++present;
    }
    // Shows that no row lies beyond the gap. If k200, k201 and k203 were there, the walk would
    // stop at 202 but the table would hold 203 rows.
    EXPECT_EQ(count_rows(db_file()), present);
}

// One way to spoil a save. The maker is a plain function pointer, so the lambdas in the table
// below cannot capture anything and get the directory as an argument.
struct BadSave {
    const char* name;
    // Leaves an unusable progress.db in the directory.
    void (*make)(const fs::path& dir);
};

const BadSave kBadSaves[] = {
    {"random bytes",
     [](const fs::path& dir) {
         write_file(dir / "progress.db", garbage(8192, 1));
         // The write-ahead file is spoiled as well, to check that it is moved along with the main
         // file and not left for the fresh save to pick up.
         write_file(dir / "progress.db-wal", garbage(4096, 2));
     }},
    {"text file", [](const fs::path& dir) { write_file(dir / "progress.db", "coins=100\n"); }},
    {"truncated save",
     [](const fs::path& dir) {
         {
             // The inner block closes the store before the file is cut, since in WAL mode recent
             // rows may still be outside progress.db while it is open. The 400 values take 80000
             // bytes, so half the file cannot hold them.
             auto store = ProgressStore::open(dir);
             for (int i = 0; i < 400; ++i) {
                 store->set_string("key" + std::to_string(i), std::string(200, 'x'));
             }
         }
         fs::resize_file(dir / "progress.db", fs::file_size(dir / "progress.db") / 2);
     }},
    {"damaged pages",
     [](const fs::path& dir) {
         {
             auto store = ProgressStore::open(dir);
             for (int i = 0; i < 400; ++i) {
                 store->set_string("key" + std::to_string(i), std::string(200, 'x'));
             }
         }
         // Keep the 100-byte file header, scramble everything after it.
         std::string bytes = read_file(dir / "progress.db");
         // With its header whole, the file still looks like an SQLite database, so the damage
         // shows only when the pages are read. The noise is as long as what it replaces, which
         // keeps the size unchanged.
         const std::string noise = garbage(bytes.size() - 100, 3);
         bytes.replace(100, noise.size(), noise);
         write_file(dir / "progress.db", bytes);
     }},
    {"wrong schema",
     [](const fs::path& dir) {
         // A sound SQLite file with a table of the right name but other columns, so only a look at
         // the table's layout can reject it.
         exec_sql(dir / "progress.db",
                  "CREATE TABLE progress(a TEXT, b TEXT); INSERT INTO progress VALUES('x','y');");
     }},
};

TEST_F(StoreTest, UnreadableSaveIsMovedAsideAndReplaced) {
    for (const BadSave& bad : kBadSaves) {
        SCOPED_TRACE(bad.name);
        // Each case starts from an empty directory, otherwise files moved aside by earlier cases
        // would spoil the count at the end.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        bad.make(dir_);
        // Read before the store is opened, because opening it moves the file away.
        const std::string original = read_file(db_file());
        const bool had_wal = fs::exists(dir_ / "progress.db-wal");
        const std::string original_wal = had_wal ? read_file(dir_ / "progress.db-wal") : "";

        {
            auto store = open();
            ASSERT_FALSE(store->moved_aside().empty());
            EXPECT_EQ(store->moved_aside().parent_path(), dir_);
            EXPECT_TRUE(
                store->moved_aside().filename().string().starts_with("progress.db.corrupt-"));
            // Compared as a flag: printing kilobytes of binary on failure helps nobody.
            EXPECT_TRUE(read_file(store->moved_aside()) == original) << "moved file was altered";
            // Only the first case leaves a write-ahead file. It must get the moved save's name
            // plus "-wal", so that SQLite can still pair the two.
            if (had_wal) {
                EXPECT_TRUE(read_file(store->moved_aside().string() + "-wal") == original_wal);
            }
            // key0 was in the cut and scrambled saves and x in the one with other columns. Nothing
            // is carried over into the fresh save, not even rows that might still be readable.
            EXPECT_FALSE(store->has_key("key0"));
            EXPECT_FALSE(store->has_key("x"));
            store->set_int("fresh", 5);
        }
        // Opening again shows that the replacement is a valid save, and the count below that it
        // was not moved aside in turn.
        auto store = open();
        EXPECT_TRUE(store->moved_aside().empty()) << "the fresh save was treated as corrupt";
        EXPECT_EQ(store->get_int("fresh"), 5);
        EXPECT_EQ(aside_files().size(), 1u);
    }
}

TEST_F(StoreTest, RepeatedCorruptionKeepsEveryMovedFile) {
    write_file(db_file(), garbage(4096, 10));
    // The store is closed at the end of this statement, so the next write_file does not overwrite
    // a database that is in use.
    const fs::path first = open()->moved_aside();
    write_file(db_file(), garbage(4096, 11));
    const fs::path second = open()->moved_aside();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Both moves happen within moments of each other, so the names must differ even then, or the
    // second would replace the first.
    EXPECT_NE(first, second);
    EXPECT_TRUE(read_file(first) == garbage(4096, 10));
    EXPECT_TRUE(read_file(second) == garbage(4096, 11));
}

TEST_F(StoreTest, UnusableRowsAreSkippedAndKept) {
    {
        auto store = open();
        store->set_int("good", 11);
    }
    // The second column gives the type: 0 is an int, 1 a float and 2 a string. 4294967296 is 2^32
    // and would turn into 0 if cut to 32 bits, and -2147483649 is one below the smallest int,
    // while the edge row is exactly that smallest value and must load. 1e300 is far beyond the
    // largest float, about 3.4e38.
    exec_sql(db_file(),
             "INSERT INTO progress VALUES('future type', 9, 1, NULL, NULL);"
             "INSERT INTO progress VALUES('too big', 0, 4294967296, NULL, NULL);"
             "INSERT INTO progress VALUES('too small', 0, -2147483649, NULL, NULL);"
             "INSERT INTO progress VALUES('int as text', 0, 'seven', NULL, NULL);"
             "INSERT INTO progress VALUES('float too big', 1, NULL, 1e300, NULL);"
             "INSERT INTO progress VALUES('blob string', 2, NULL, NULL, x'0102');"
             "INSERT INTO progress VALUES('edge', 0, -2147483648, NULL, NULL);");
    auto store = open();
    // Single bad rows do not make the whole save corrupt, so the good ones must still load from
    // the same file.
    EXPECT_TRUE(store->moved_aside().empty());
    EXPECT_EQ(store->get_int("good"), 11);
    EXPECT_EQ(store->get_int("edge"), std::numeric_limits<std::int32_t>::min());
    for (const char* key :
         {"future type", "too big", "too small", "int as text", "float too big", "blob string"}) {
        EXPECT_FALSE(store->has_key(key)) << key;
    }
    // Closes the store before counting, so the total also covers anything done on closing. It is
    // the one good row plus the seven inserted.
    store.reset();
    EXPECT_EQ(count_rows(db_file()), 8) << "skipped rows must stay in the file";
}

TEST_F(StoreTest, UncreatableDirectoryPlaysOnInMemory) {
    write_file(dir_ / "not-a-dir", "x");
    // The parent is an ordinary file, so the directory cannot be made. open must still return a
    // working store, and trouble tells the caller that something went wrong.
    auto store = ProgressStore::open(dir_ / "not-a-dir" / "save");
    EXPECT_FALSE(store->trouble().empty());
    store->set_int("coins", 9);
    EXPECT_EQ(store->get_int("coins"), 9);
    // The file that was in the way must be left as it was, not removed to make room.
    EXPECT_EQ(read_file(dir_ / "not-a-dir"), "x");
}

}  // namespace
