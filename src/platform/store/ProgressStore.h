#pragma once
// The game's persistent key-value store: 32-bit integers, floats and texts under case-sensitive
// keys. Reads come from memory; every write is on disk (SQLite, WAL, synchronous=FULL) before it
// returns, so killing the process at any instant loses no write that returned.
//
// A key holds one value of one type. Reading a key under another type than it was written with
// gives that type's default (0, 0.0 or empty), exactly as an absent key does.
//
// Damage and trouble are told apart. A save is damaged only when the file opens and fails its
// integrity check, is not a database, or holds no usable progress table: it is moved aside intact
// and a fresh save starts. Trouble of the machine (disk full, no permission, read-only storage,
// another process holding the lock, no file descriptors left, a directory where a file goes, a
// dangling symbolic link) never touches the save: the store goes on in memory with what it could
// read, says once in the log what is wrong, and retries the writes that did not reach the disk
// with every later write, without waiting on a lock. A save it could not read at all is never
// written over in that run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

class ProgressStore {
  public:
    using Value = std::variant<std::int32_t, float, std::string>;

    // Opens (or creates) the save file "progress.db" inside `dir`, creating the directory.
    // A damaged save is moved to "progress.db.corrupt-<unix time>" (kept, never deleted) and a
    // fresh empty save starts in its place. Never throws: on trouble it goes on in memory.
    static std::unique_ptr<ProgressStore> open(const std::filesystem::path& dir);
    // A store that lives in memory only (tests, tools).
    static std::unique_ptr<ProgressStore> in_memory();

    ~ProgressStore();
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    bool has_key(const std::string& key) const;
    std::int32_t get_int(const std::string& key) const;
    float get_float(const std::string& key) const;
    std::string get_string(const std::string& key) const;
    // The stored value with its type, or nothing when the key is absent.
    std::optional<Value> get(const std::string& key) const;

    void set_int(const std::string& key, std::int32_t value);
    void set_float(const std::string& key, float value);
    void set_string(const std::string& key, const std::string& value);
    void delete_key(const std::string& key);

    // Where the save lives (empty for an in-memory store) and the file a damaged save was moved
    // to during open() (empty when nothing was moved).
    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& moved_aside() const { return moved_aside_; }
    // What keeps writes from the disk right now, in plain words ("the disk is full"); empty when
    // every write so far is on disk (and always for an in-memory store).
    const std::string& trouble() const { return trouble_; }
    // Keys whose value in memory has not reached the disk yet.
    std::size_t unsaved() const { return dirty_.size(); }
    // Changes with every write, and no two stores ever share one: a reader that keeps a value it
    // read knows whether it is still what the store holds.
    std::uint64_t version() const { return version_; }

  private:
    ProgressStore() = default;
    void write(const std::string& key, std::optional<Value> value);
    // Brings the connection up when it is down; true when writes can be tried.
    bool reconnect();
    // Writes every unsaved key in one transaction; true when they are all on disk.
    bool flush();
    void report(const std::string& what);
    void disconnect();
    // Renames a damaged save to "progress.db.corrupt-<unix time>" with its WAL companions, so a
    // fresh save can start without losing the old bytes. False when it could not be moved.
    bool move_aside(const std::string& reason);

    static std::uint64_t next_version();

    std::unordered_map<std::string, Value> values_;
    std::uint64_t version_ = next_version();
    std::set<std::string> dirty_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::filesystem::path file_;
    std::filesystem::path moved_aside_;
    std::string trouble_;
    // False when the save on disk could not be read: writing would replace progress this run
    // never saw, so this run keeps everything in memory.
    bool may_write_ = false;
};
