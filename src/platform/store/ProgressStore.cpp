#include "platform/store/ProgressStore.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/log/Log.h"

namespace fs = std::filesystem;

namespace {

// Type tags of the `type` column. Stored in every save: never renumber.
constexpr int kTagInt = 0;
constexpr int kTagFloat = 1;
constexpr int kTagString = 2;

// Opening waits a while for another process to let go of the save; a write waits briefly, and
// not at all while the save is already known to be in trouble, so a held lock costs no stall
// per write.
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kWriteBusyTimeoutMs = 250;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS progress("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "ivalue INTEGER, fvalue REAL, svalue TEXT)";
constexpr const char* kSelectAll = "SELECT key, type, ivalue, fvalue, svalue FROM progress";
constexpr const char* kUpsert =
    "INSERT INTO progress(key, type, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ivalue = excluded.ivalue, "
    "fvalue = excluded.fvalue, svalue = excluded.svalue";
constexpr const char* kErase = "DELETE FROM progress WHERE key = ?1";

// A damaged save is moved aside and replaced; trouble of the machine leaves the file alone,
// because the save itself may be perfectly good.
enum class Failure { none, damaged, trouble };

struct OpenError {
    Failure kind = Failure::none;
    std::string reason;  // plain words first, SQLite's own message after
    int code = SQLITE_OK;
};

// What a player can do something about, in plain words.
std::string plain(int code, int sys_errno) {
    switch (sys_errno) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "the disk is full";
        case EACCES:
        case EPERM:
            return "no permission to use the save";
        case EROFS:
            return "the save is on read-only storage";
        case EMFILE:
        case ENFILE:
            return "no file descriptors are left";
        case EISDIR:
            return "a directory is where a save file goes";
        default:
            break;
    }
    switch (code & 0xff) {
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_READONLY:
            return "the save may only be read (read-only storage or no write permission)";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "no permission to use the save";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "another process holds the save locked";
        case SQLITE_NOMEM:
            return "out of memory";
        case SQLITE_CANTOPEN:
            return "the save cannot be opened";
        case SQLITE_IOERR:
            return "the storage reports an input/output error";
        default:
            return "the save cannot be used";
    }
}

OpenError fail(sqlite3* db, int code, const std::string& what, Failure kind) {
    const int sys = db ? sqlite3_system_errno(db) : 0;
    std::string detail = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    if (sys) detail += " (" + std::string(std::strerror(sys)) + ")";
    return {kind, plain(code, sys) + "; " + detail, code};
}

// Only a database that says it is damaged or is no database at all is damaged; every other
// error comes from the machine around it.
Failure classify(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Failure::damaged
                                                                 : Failure::trouble;
}

OpenError fail(sqlite3* db, int code, const std::string& what) {
    return fail(db, code, what, classify(code));
}

std::string column_text(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Runs a statement that returns at most one text row (pragmas); `out` gets its first column.
int run_single(sqlite3* db, const char* sql, std::string* out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (out) *out = column_text(stmt, 0);
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Turns one stored row into a value; nothing (with the reason) for a row this build cannot use.
std::optional<ProgressStore::Value> decode_row(sqlite3_stmt* stmt, std::string* why) {
    if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) {
        *why = "type tag is not an integer";
        return std::nullopt;
    }
    const sqlite3_int64 tag = sqlite3_column_int64(stmt, 1);
    switch (tag) {
        case kTagInt: {
            if (sqlite3_column_type(stmt, 2) != SQLITE_INTEGER) {
                *why = "integer value is missing or not an integer";
                return std::nullopt;
            }
            const sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
            if (v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max()) {
                *why = "integer " + std::to_string(v) + " is out of the 32-bit range";
                return std::nullopt;
            }
            return ProgressStore::Value{static_cast<std::int32_t>(v)};
        }
        case kTagFloat: {
            const int col = sqlite3_column_type(stmt, 3);
            // SQLite keeps a NaN as NULL, so NULL is how a stored NaN comes back.
            if (col == SQLITE_NULL) {
                return ProgressStore::Value{std::numeric_limits<float>::quiet_NaN()};
            }
            if (col != SQLITE_FLOAT && col != SQLITE_INTEGER) {
                *why = "float value is not a number";
                return std::nullopt;
            }
            const double v = sqlite3_column_double(stmt, 3);
            if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
                *why = "float " + std::to_string(v) + " is out of the float range";
                return std::nullopt;
            }
            return ProgressStore::Value{static_cast<float>(v)};
        }
        case kTagString: {
            const int col = sqlite3_column_type(stmt, 4);
            if (col != SQLITE_TEXT && col != SQLITE_NULL) {
                *why = "string value is not text";
                return std::nullopt;
            }
            return ProgressStore::Value{column_text(stmt, 4)};
        }
        default:
            *why = "unknown type tag " + std::to_string(tag);
            return std::nullopt;
    }
}

// Loads every row. Unusable rows are skipped (and kept in the file). A progress table whose
// columns are not the game's is damage; a read that fails for another reason is trouble.
OpenError load_all(sqlite3* db, std::unordered_map<std::string, ProgressStore::Value>& values) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &stmt, nullptr);
    if ((rc & 0xff) == SQLITE_ERROR)
        return fail(db, rc, "the progress table is not the game's", Failure::damaged);
    if (rc != SQLITE_OK) return fail(db, rc, "reading the progress table");
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
            logging::warn("progress: skipping a row whose key is not text");
            continue;
        }
        std::string key = column_text(stmt, 0);
        std::string why;
        if (auto value = decode_row(stmt, &why)) {
            values.insert_or_assign(std::move(key), std::move(*value));
        } else {
            logging::warn("progress: skipping key '", key, "': ", why);
        }
    }
    OpenError result;
    if (rc != SQLITE_DONE) result = fail(db, rc, "reading the progress table");
    sqlite3_finalize(stmt);
    return result;
}

// Picks "progress.db.corrupt-<unix seconds>", with "-<n>" added when that name is taken.
fs::path aside_name(const fs::path& file) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const std::string base = file.string() + ".corrupt-" + std::to_string(seconds);
    fs::path candidate = base;
    std::error_code ec;
    for (int n = 1; fs::exists(candidate, ec) || fs::exists(candidate.string() + "-wal", ec); ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

OpenError prepare(sqlite3* db, sqlite3_stmt*& upsert, sqlite3_stmt*& erase) {
    int rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if ((rc & 0xff) == SQLITE_ERROR)
        return fail(db, rc, "the progress table is not the game's", Failure::damaged);
    if (rc != SQLITE_OK) return fail(db, rc, "preparing writes");
    rc = sqlite3_prepare_v3(db, kErase, -1, SQLITE_PREPARE_PERSISTENT, &erase, nullptr);
    if (rc != SQLITE_OK) return fail(db, rc, "preparing deletes");
    return {};
}

enum class Access {
    write,      // the normal connection: reads, then writes
    read_only,  // only to read what the save holds while it cannot be written
    immutable,  // the same on storage where not even SQLite's shared-memory file can be made
};

// Opens the file, checks it and (when `values` is given) loads it; the connection and
// statements are left in the out-parameters even on failure, for the caller to release.
OpenError connect(const fs::path& file, Access access, sqlite3*& db, sqlite3_stmt*& upsert,
                  sqlite3_stmt*& erase,
                  std::unordered_map<std::string, ProgressStore::Value>* values) {
    int rc;
    if (access == Access::immutable) {
        char* uri = sqlite3_mprintf("file:%s?immutable=1", file.c_str());
        rc = sqlite3_open_v2(uri, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        sqlite3_free(uri);
    } else {
        rc = sqlite3_open_v2(file.c_str(), &db,
                             access == Access::write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                     : SQLITE_OPEN_READONLY,
                             nullptr);
    }
    if (rc != SQLITE_OK) return fail(db, rc, "opening");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
    // Closing normally checkpoints and deletes the WAL. Until the save has proved readable,
    // close without touching it, so a save that gets moved aside keeps its WAL too.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string check;
    rc = run_single(db, "PRAGMA integrity_check", &check);
    if (rc != SQLITE_OK) return fail(db, rc, "integrity check");
    if (check != "ok") return {Failure::damaged, "integrity check says: " + check, SQLITE_CORRUPT};

    // Everything that can find the save unusable runs before the first write (switching to WAL
    // rewrites the header), so a save that gets moved aside keeps its exact bytes.
    std::string has_table;
    rc =
        run_single(db, "SELECT 'yes' FROM sqlite_master WHERE type = 'table' AND name = 'progress'",
                   &has_table);
    if (rc != SQLITE_OK) return fail(db, rc, "reading the schema");
    if (has_table == "yes" && values) {
        if (OpenError err = load_all(db, *values); err.kind != Failure::none) return err;
    }
    if (access != Access::write) return {};
    if (has_table == "yes") {
        if (OpenError err = prepare(db, upsert, erase); err.kind != Failure::none) return err;
    }

    std::string mode;
    rc = run_single(db, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return fail(db, rc, "switching to WAL");
    if (mode != "wal") logging::warn("progress: journal mode is '", mode, "', not WAL");
    rc = run_single(db, "PRAGMA synchronous=FULL", nullptr);
    if (rc != SQLITE_OK) return fail(db, rc, "setting synchronous=FULL");

    if (has_table != "yes") {
        rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(db, rc, "creating the progress table");
        if (OpenError err = prepare(db, upsert, erase); err.kind != Failure::none) return err;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db, kWriteBusyTimeoutMs);
    return {};
}

// Trouble found before SQLite is asked: the folder or the file is not what a save needs.
std::string path_trouble(const fs::path& dir, const fs::path& file) {
    std::error_code ec;
    for (const fs::path& p : {dir, file}) {
        const auto link = fs::symlink_status(p, ec);
        if (fs::is_symlink(link) && !fs::exists(p, ec)) {
            return p.string() + " is a symbolic link to " + fs::read_symlink(p, ec).string() +
                   ", which does not exist";
        }
    }
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        return "the save folder " + dir.string() + " is a file, not a folder";
    fs::create_directories(dir, ec);
    if (ec) {
        return plain(SQLITE_CANTOPEN, ec.value()) + "; cannot create the save folder " +
               dir.string() + ": " + ec.message();
    }
    if (fs::exists(file, ec) && fs::is_directory(file, ec))
        return "a directory is where the save file " + file.string() + " goes";
    return {};
}

}  // namespace

std::unique_ptr<ProgressStore> ProgressStore::in_memory() {
    return std::unique_ptr<ProgressStore>(new ProgressStore());
}

std::unique_ptr<ProgressStore> ProgressStore::open(const fs::path& dir) {
    std::unique_ptr<ProgressStore> store(new ProgressStore());
    store->file_ = dir / "progress.db";
    if (std::string trouble = path_trouble(dir, store->file_); !trouble.empty()) {
        store->report(trouble + "; this run keeps its progress in memory only");
        return store;
    }

    OpenError err = connect(store->file_, Access::write, store->db_, store->upsert_, store->erase_,
                            &store->values_);
    if (err.kind == Failure::damaged) {
        store->disconnect();
        store->values_.clear();
        if (!store->move_aside(err.reason)) {
            store->report("the save is damaged (" + err.reason +
                          ") and cannot be moved aside; this run keeps its progress in memory");
            return store;
        }
        err = connect(store->file_, Access::write, store->db_, store->upsert_, store->erase_,
                      &store->values_);
    }
    if (err.kind == Failure::none) {
        store->may_write_ = true;
        logging::info("progress: opened ", store->file_, " with ", store->values_.size(), " keys");
        if (sqlite3_db_readonly(store->db_, "main") == 1)
            store->report("the save may only be read (read-only storage or no write permission)");
        return store;
    }

    // Trouble: read what the save holds without writing to it, and play on in memory.
    store->disconnect();
    store->values_.clear();
    std::string read_error;
    for (Access access : {Access::read_only, Access::immutable}) {
        OpenError read = connect(store->file_, access, store->db_, store->upsert_, store->erase_,
                                 &store->values_);
        store->disconnect();
        if (read.kind == Failure::none) {
            store->may_write_ = true;
            break;
        }
        store->values_.clear();
        read_error = read.reason;
    }
    std::error_code ec;
    if (!store->may_write_ && !fs::exists(store->file_, ec)) store->may_write_ = true;
    store->report(err.reason);
    if (store->may_write_) {
        logging::error("progress: playing on with the ", store->values_.size(),
                       " keys of the save in memory; writes are retried");
    } else {
        logging::error("progress: the save cannot be read either (", read_error,
                       "); it is left untouched and this run keeps its progress in memory only");
    }
    return store;
}

void ProgressStore::disconnect() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = nullptr;
    erase_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void ProgressStore::report(const std::string& what) {
    if (what == trouble_) return;  // said once, not once per write
    trouble_ = what;
    logging::error("progress: save ", file_, ": ", what);
}

bool ProgressStore::move_aside(const std::string& reason) {
    std::error_code ec;
    if (!fs::exists(file_, ec)) {
        logging::error("progress: save ", file_, " could not be opened (", reason,
                       ") and no file is there; starting a fresh save");
        return true;
    }
    const fs::path target = aside_name(file_);
    fs::rename(file_, target, ec);
    if (ec) {
        logging::error("progress: save ", file_, " is damaged (", reason,
                       ") and could not be moved to ", target, ": ", ec.message());
        return false;
    }
    // The companions belong to the damaged file: a fresh save must not pick them up.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path companion = file_.string() + suffix;
        if (fs::exists(companion, ec)) fs::rename(companion, target.string() + suffix, ec);
    }
    moved_aside_ = target;
    logging::error("progress: save ", file_, " is damaged (", reason, "); moved it to ", target,
                   " and started a fresh empty save");
    return true;
}

bool ProgressStore::reconnect() {
    if (db_) return true;
    if (!may_write_) return false;
    OpenError err = connect(file_, Access::write, db_, upsert_, erase_, nullptr);
    if (err.kind == Failure::none) return true;
    disconnect();
    report(err.reason);
    return false;
}

bool ProgressStore::flush() {
    const bool batch = dirty_.size() > 1;
    auto step = [&](const std::string& key) {
        const auto it = values_.find(key);
        sqlite3_stmt* stmt = it == values_.end() ? erase_ : upsert_;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it != values_.end()) {
            const Value& value = it->second;
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                sqlite3_bind_int(stmt, 2, kTagInt);
                sqlite3_bind_int(stmt, 3, *i);
            } else if (const auto* f = std::get_if<float>(&value)) {
                sqlite3_bind_int(stmt, 2, kTagFloat);
                sqlite3_bind_double(stmt, 4, static_cast<double>(*f));
            } else {
                const auto& s = std::get<std::string>(value);
                sqlite3_bind_int(stmt, 2, kTagString);
                sqlite3_bind_text(stmt, 5, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    int rc = batch ? sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_OK;
    for (auto it = dirty_.begin(); rc == SQLITE_OK && it != dirty_.end(); ++it) rc = step(*it);
    if (batch && rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        if (!trouble_.empty()) {
            logging::info("progress: save ", file_, " is written again; ", dirty_.size(),
                          " keys caught up");
            trouble_.clear();
            sqlite3_busy_timeout(db_, kWriteBusyTimeoutMs);
        }
        dirty_.clear();
        return true;
    }
    const std::string reason = fail(db_, rc, "writing").reason;
    if (batch && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (trouble_.empty()) logging::error("progress: save ", file_, ": ", reason);
    trouble_ = reason;  // logged once above; a later change of reason is not news to a player
    // While in trouble, a held lock is not waited for again.
    sqlite3_busy_timeout(db_, 0);
    // A connection that lost its file is made again on the next write.
    const int primary = rc & 0xff;
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_CORRUPT)
        disconnect();
    return false;
}

ProgressStore::~ProgressStore() {
    if (!dirty_.empty() && reconnect()) flush();
    if (!dirty_.empty()) {
        logging::error("progress: ", dirty_.size(), " keys of this run never reached ", file_, ": ",
                       trouble_);
    }
    disconnect();
}

bool ProgressStore::has_key(const std::string& key) const {
    return values_.contains(key);
}

std::int32_t ProgressStore::get_int(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : 0;
}

float ProgressStore::get_float(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return 0.0f;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

std::string ProgressStore::get_string(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return {};
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

std::optional<ProgressStore::Value> ProgressStore::get(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void ProgressStore::set_int(const std::string& key, std::int32_t value) {
    write(key, Value{value});
}
void ProgressStore::set_float(const std::string& key, float value) {
    write(key, Value{value});
}
void ProgressStore::set_string(const std::string& key, const std::string& value) {
    write(key, Value{value});
}
void ProgressStore::delete_key(const std::string& key) {
    write(key, std::nullopt);
}

std::uint64_t ProgressStore::next_version() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void ProgressStore::write(const std::string& key, std::optional<Value> value) {
    version_ = next_version();
    // Memory follows the write even when the disk refuses it, so the session plays on.
    if (value)
        values_.insert_or_assign(key, std::move(*value));
    else
        values_.erase(key);
    if (file_.empty()) return;  // an in-memory store
    dirty_.insert(key);
    if (reconnect()) flush();
}
