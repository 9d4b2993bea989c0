#include "platform/store/ProgressStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/log/Log.h"

namespace fs = std::filesystem;

namespace {

// Type tags of the `type` column. Stored in every save: never renumber.
constexpr int kTagInt = 0;
constexpr int kTagFloat = 1;
constexpr int kTagString = 2;

constexpr int kBusyTimeoutMs = 2000;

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

// Why opening a save failed. A damaged save is moved aside and replaced; a failure of the
// machine (lock held elsewhere, disk full, out of memory) leaves the file alone, because the
// save itself may be perfectly good.
enum class Failure { none, damaged, environment };

struct OpenError {
    Failure kind = Failure::none;
    std::string reason;
};

Failure classify(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_INTERRUPT:
            return Failure::environment;
        default:
            return Failure::damaged;
    }
}

OpenError fail(sqlite3* db, int code, const std::string& what) {
    std::string reason = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    return {classify(code), std::move(reason)};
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

// Loads every row. Unusable rows are skipped (and kept in the file); a read error means the
// save is damaged.
OpenError load_all(sqlite3* db, std::unordered_map<std::string, ProgressStore::Value>& values) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &stmt, nullptr);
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
    if (rc != SQLITE_OK) return fail(db, rc, "preparing writes");
    rc = sqlite3_prepare_v3(db, kErase, -1, SQLITE_PREPARE_PERSISTENT, &erase, nullptr);
    if (rc != SQLITE_OK) return fail(db, rc, "preparing deletes");
    return {};
}

// Opens the file, checks it and loads it into `values`; the connection and statements are left
// in the out-parameters even on failure, for the caller to release.
OpenError connect(const fs::path& file, sqlite3*& db, sqlite3_stmt*& upsert, sqlite3_stmt*& erase,
                  std::unordered_map<std::string, ProgressStore::Value>& values) {
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(db, rc, "opening");
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing normally checkpoints and deletes the WAL. Until the save has proved readable,
    // close without touching it, so a save that gets moved aside keeps its WAL too.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string check;
    rc = run_single(db, "PRAGMA integrity_check", &check);
    if (rc != SQLITE_OK) return fail(db, rc, "integrity check");
    if (check != "ok") return {Failure::damaged, "integrity check says: " + check};

    // Everything that can find the save unusable runs before the first write (switching to WAL
    // rewrites the header), so a save that gets moved aside keeps its exact bytes.
    std::string has_table;
    rc =
        run_single(db, "SELECT 'yes' FROM sqlite_master WHERE type = 'table' AND name = 'progress'",
                   &has_table);
    if (rc != SQLITE_OK) return fail(db, rc, "reading the schema");
    if (has_table == "yes") {
        if (OpenError err = load_all(db, values); err.kind != Failure::none) return err;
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
    return {};
}

}  // namespace

std::unique_ptr<ProgressStore> ProgressStore::in_memory() {
    return std::unique_ptr<ProgressStore>(new ProgressStore());
}

std::unique_ptr<ProgressStore> ProgressStore::open(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        logging::error("progress: cannot create the save directory ", dir, ": ", ec.message());
        throw std::runtime_error("cannot create save directory " + dir.string() + ": " +
                                 ec.message());
    }
    std::unique_ptr<ProgressStore> store(new ProgressStore());
    store->file_ = dir / "progress.db";

    std::string first_reason;
    for (int attempt = 0; attempt < 2; ++attempt) {
        OpenError err =
            connect(store->file_, store->db_, store->upsert_, store->erase_, store->values_);
        if (err.kind == Failure::none) {
            logging::info("progress: opened ", store->file_, " with ", store->values_.size(),
                          " keys");
            return store;
        }
        store->disconnect();
        store->values_.clear();
        if (err.kind == Failure::environment || attempt == 1) {
            logging::error("progress: cannot open the save ", store->file_, ": ", err.reason);
            throw std::runtime_error("cannot open save " + store->file_.string() + ": " +
                                     err.reason);
        }
        first_reason = err.reason;
        store->move_aside(first_reason);
    }
    throw std::logic_error("unreachable");
}

void ProgressStore::disconnect() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = nullptr;
    erase_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void ProgressStore::move_aside(const std::string& reason) {
    std::error_code ec;
    if (!fs::exists(file_, ec)) {
        logging::error("progress: save ", file_, " could not be opened (", reason,
                       ") and no file is there; starting a fresh save");
        return;
    }
    const fs::path target = aside_name(file_);
    fs::rename(file_, target, ec);
    if (ec) {
        logging::error("progress: save ", file_, " is unreadable (", reason,
                       ") and could not be moved to ", target, ": ", ec.message());
        throw std::runtime_error("cannot move unreadable save " + file_.string() +
                                 " aside: " + ec.message());
    }
    // The companions belong to the damaged file: a fresh save must not pick them up.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path companion = file_.string() + suffix;
        if (fs::exists(companion, ec)) fs::rename(companion, target.string() + suffix, ec);
    }
    moved_aside_ = target;
    logging::error("progress: save ", file_, " is unreadable (", reason, "); moved it to ", target,
                   " and started a fresh empty save");
}

ProgressStore::~ProgressStore() {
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
    write(key, value);
}
void ProgressStore::set_float(const std::string& key, float value) {
    write(key, value);
}
void ProgressStore::set_string(const std::string& key, const std::string& value) {
    write(key, value);
}

void ProgressStore::write(const std::string& key, Value value) {
    if (upsert_) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            sqlite3_bind_int(upsert_, 2, kTagInt);
            sqlite3_bind_int(upsert_, 3, *i);
        } else if (const auto* f = std::get_if<float>(&value)) {
            sqlite3_bind_int(upsert_, 2, kTagFloat);
            sqlite3_bind_double(upsert_, 4, static_cast<double>(*f));
        } else {
            const auto& s = std::get<std::string>(value);
            sqlite3_bind_int(upsert_, 2, kTagString);
            sqlite3_bind_text(upsert_, 5, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        const int rc = sqlite3_step(upsert_);
        if (rc != SQLITE_DONE) {
            logging::error("progress: writing key '", key, "' to ", file_,
                           " failed: ", sqlite3_errmsg(db_));
        }
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
    }
    // Memory follows the write even when the disk refused it, so the session plays on.
    values_.insert_or_assign(key, std::move(value));
}

void ProgressStore::delete_key(const std::string& key) {
    if (erase_) {
        sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(erase_);
        if (rc != SQLITE_DONE) {
            logging::error("progress: deleting key '", key, "' from ", file_,
                           " failed: ", sqlite3_errmsg(db_));
        }
        sqlite3_reset(erase_);
        sqlite3_clear_bindings(erase_);
    }
    values_.erase(key);
}
