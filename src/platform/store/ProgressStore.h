#pragma once
// The game's persistent key-value store: 32-bit integers, floats and texts under case-sensitive
// keys. Reads come from memory; every write is on disk (SQLite, WAL, synchronous=FULL) before it
// returns, so killing the process at any instant loses no write that returned.
//
// A key holds one value of one type. Reading a key under another type than it was written with
// gives that type's default (0, 0.0 or empty), exactly as an absent key does.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

class ProgressStore {
  public:
    using Value = std::variant<std::int32_t, float, std::string>;

    // Opens (or creates) the save file "progress.db" inside `dir`, creating the directory.
    // A file that cannot be opened or fails its integrity check is moved aside to
    // "progress.db.corrupt-<unix time>" (kept, never deleted), the event is logged, and a fresh
    // empty save is started in its place. Never throws for a bad save; throws std::runtime_error
    // only when not even a fresh save can be created (unwritable directory).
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

    // Where the save lives (empty for an in-memory store) and the file a corrupt save was moved
    // to during open() (empty when nothing was moved).
    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& moved_aside() const { return moved_aside_; }

  private:
    ProgressStore() = default;
    void write(const std::string& key, Value value);
    // Releases the statements and the connection (safe to call when none is open).
    void disconnect();
    // Renames a save that failed to open to "progress.db.corrupt-<unix time>" with its WAL
    // companions, so a fresh save can start without losing the old bytes.
    void move_aside(const std::string& reason);

    std::unordered_map<std::string, Value> values_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::filesystem::path file_;
    std::filesystem::path moved_aside_;
};
