#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr int kKindInt = 0;
constexpr int kKindString = 1;

// Long enough to ride out another connection's checkpoint, short enough not to freeze a frame for long.
constexpr int kBusyTimeoutMs = 500;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "int_value INTEGER, text_value TEXT)";

constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value, "
    "text_value = excluded.text_value";

// Files SQLite keeps next to the database; they belong to it and travel with it.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    int prepareCode() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Errors that say nothing about the file itself: moving a good file aside for these would hide progress.
bool isEnvironmentError(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

bool pathTaken(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

}  // namespace

Prefs::Prefs(std::string path) : path_(std::move(path)) {
    open();
}

Prefs::~Prefs() {
    closeDb();
}

std::string Prefs::defaultPath() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return (fs::path(xdg) / "undead-trail" / "prefs.db").string();
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return (fs::path(home) / ".local" / "share" / "undead-trail" / "prefs.db").string();
    }
    return "./undead-trail-prefs.db";
}

void Prefs::open() {
    if (path_.empty()) {
        log::error("prefs: no file path given; running from memory only");
        return;
    }
    const fs::path file(path_);
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            log::error("prefs: cannot create the folder of " + path_ + " (" + ec.message() +
                       "); running from memory only");
            return;
        }
    }
    const fs::file_status status = fs::status(file, ec);
    const bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        log::error("prefs: " + path_ + " is not a regular file; running from memory only");
        return;
    }

    OpenResult result = openStore(existed);
    if (result.failure == Failure::None) {
        log::info("prefs: opened " + path_ + " (" + std::to_string(values_.size()) + " keys)");
        return;
    }
    closeDb();
    if (result.failure == Failure::Unwritable) {
        // Whatever was read stays readable; only saving is off.
        log::error("prefs: cannot use " + path_ + " for saving (" + result.reason +
                   "); running from memory only");
        return;
    }

    values_.clear();
    std::string asidePath;
    std::string why;
    if (!moveAside(asidePath, why)) {
        log::error("prefs: " + path_ + " is unusable (" + result.reason + ") and cannot be moved aside (" +
                   why + "); running from memory only");
        return;
    }
    log::error("prefs: " + path_ + " is unusable (" + result.reason + "); moved it to " + asidePath +
               " and started a fresh store");
    result = openStore(false);
    if (result.failure != Failure::None) {
        closeDb();
        values_.clear();
        log::error("prefs: cannot create a fresh store at " + path_ + " (" + result.reason +
                   "); running from memory only");
    }
}

Prefs::OpenResult Prefs::openStore(bool fileExisted) {
    // A relative name such as "file:x" or ":memory:" must still mean a plain file to SQLite.
    const std::string name = fs::path(path_).is_relative() ? "./" + path_ : path_;
    const int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = db_ != nullptr ? dbError() : sqlite3_errstr(rc);
        return {fileExisted && !isEnvironmentError(rc) ? Failure::BadFile : Failure::Unwritable, reason};
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Closing would otherwise fold a leftover log into a file that may be bad, then delete the log.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    OpenResult result = checkAndLoad(fileExisted);
    if (result.failure != Failure::None) return result;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return prepareForWriting();
}

// Reads only: a file that turns out to be bad must reach the aside copy byte for byte.
Prefs::OpenResult Prefs::checkAndLoad(bool fileExisted) {
    auto sqliteFailure = [&](int rc) {
        values_.clear();  // a half-read store would show the player a mix of old values and defaults
        return OpenResult{fileExisted && !isEnvironmentError(rc) ? Failure::BadFile : Failure::Unwritable,
                          dbError()};
    };

    {
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return sqliteFailure(check.prepareCode());
        std::string problem;
        int rc;
        while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
            std::string line = columnText(check.get(), 0);
            if (line != "ok" && problem.empty()) problem = std::move(line);
        }
        if (rc != SQLITE_DONE) return sqliteFailure(rc);
        if (!problem.empty()) return {Failure::BadFile, "integrity check failed: " + problem};
    }

    {
        Statement schema(db_,
                         "SELECT (SELECT count(*) FROM sqlite_master), "
                         "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs')");
        if (!schema.ok()) return sqliteFailure(schema.prepareCode());
        const int rc = sqlite3_step(schema.get());
        if (rc != SQLITE_ROW) return sqliteFailure(rc);
        const bool empty = sqlite3_column_int64(schema.get(), 0) == 0;
        const bool hasPrefs = sqlite3_column_int64(schema.get(), 1) == 1;
        if (empty) return {Failure::None, {}};  // a new or zero-byte file: the table comes later
        if (!hasPrefs) return {Failure::BadFile, "a database without a prefs table"};
    }

    {
        struct Column {
            const char* name;
            const char* type;
            bool primaryKey;
        };
        static constexpr Column kExpected[] = {{"key", "TEXT", true},
                                               {"kind", "INTEGER", false},
                                               {"int_value", "INTEGER", false},
                                               {"text_value", "TEXT", false}};
        Statement info(db_, "PRAGMA table_info(prefs)");
        if (!info.ok()) return sqliteFailure(info.prepareCode());
        std::size_t count = 0;
        bool matches = true;
        int rc;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            if (count < std::size(kExpected)) {
                const Column& want = kExpected[count];
                matches = matches && sqlite3_stricmp(columnText(info.get(), 1).c_str(), want.name) == 0 &&
                          sqlite3_stricmp(columnText(info.get(), 2).c_str(), want.type) == 0 &&
                          (sqlite3_column_int(info.get(), 5) != 0) == want.primaryKey;
            }
            ++count;
        }
        if (rc != SQLITE_DONE) return sqliteFailure(rc);
        if (!matches || count != std::size(kExpected)) {
            return {Failure::BadFile, "the prefs table has a different layout"};
        }
    }

    Statement rows(db_, "SELECT key, kind, int_value, text_value FROM prefs");
    if (!rows.ok()) return sqliteFailure(rows.prepareCode());
    sqlite3_stmt* row = rows.get();
    int skipped = 0;
    int rc;
    while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
            ++skipped;
            continue;
        }
        std::string key = columnText(row, 0);
        const sqlite3_int64 kind = sqlite3_column_int64(row, 1);
        if (kind == kKindInt && sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(row, 2);
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
                values_.insert_or_assign(std::move(key), Value(static_cast<int>(value)));
                continue;
            }
        } else if (kind == kKindString && sqlite3_column_type(row, 3) == SQLITE_TEXT) {
            values_.insert_or_assign(std::move(key), Value(columnText(row, 3)));
            continue;
        }
        ++skipped;
    }
    if (rc != SQLITE_DONE) return sqliteFailure(rc);
    if (skipped > 0) {
        // The rows stay in the file untouched; a later set of the same key overwrites them.
        log::error("prefs: " + path_ + ": ignored " + std::to_string(skipped) + " unreadable entries");
    }
    return {Failure::None, {}};
}

Prefs::OpenResult Prefs::prepareForWriting() {
    auto failure = [&](std::string what) { return OpenResult{Failure::Unwritable, what + ": " + dbError()}; };

    {
        Statement wal(db_, "PRAGMA journal_mode=WAL");
        if (!wal.ok()) return failure("journal mode");
        if (sqlite3_step(wal.get()) != SQLITE_ROW) return failure("journal mode");
        const std::string mode = columnText(wal.get(), 0);
        if (mode != "wal") log::info("prefs: " + path_ + " stays in journal mode " + mode);
    }
    if (sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failure("synchronous mode");
    }
    if (sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failure("creating the table");
    }
    if (sqlite3_db_readonly(db_, "main") == 1) return {Failure::Unwritable, "the file is read-only"};
    if (sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr) != SQLITE_OK) {
        return failure("preparing the save");
    }
    return {Failure::None, {}};
}

bool Prefs::moveAside(std::string& asidePath, std::string& why) const {
    const std::string base = path_ + ".corrupt-" + utcStamp();
    auto taken = [](const std::string& candidate) {
        if (pathTaken(candidate)) return true;
        for (const char* suffix : kCompanionSuffixes) {
            if (pathTaken(candidate + suffix)) return true;
        }
        return false;
    };
    std::string candidate = base;
    for (int n = 1; taken(candidate); ++n) candidate = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(path_, candidate, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    asidePath = candidate;
    // A stale log left beside the fresh store would be replayed into it, so the companions move too.
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path_ + suffix;
        if (!pathTaken(companion)) continue;
        fs::rename(companion, candidate + suffix, ec);
        if (ec) {
            why = "moved the file to " + candidate + " but not " + companion + ": " + ec.message();
            return false;
        }
    }
    return true;
}

void Prefs::closeDb() {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_ == nullptr) return;
    if (sqlite3_close(db_) != SQLITE_OK) log::error("prefs: closing " + path_ + ": " + dbError());
    db_ = nullptr;
}

std::string Prefs::dbError() const {
    return std::string(sqlite3_errmsg(db_)) + " (code " + std::to_string(sqlite3_extended_errcode(db_)) + ")";
}

int Prefs::getInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

std::string Prefs::getString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
    }
    return std::string(defaultValue);
}

bool Prefs::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Prefs::setInt(std::string_view key, int value) {
    set(key, Value(value));
}

void Prefs::setString(std::string_view key, std::string_view value) {
    set(key, Value(std::string(value)));
}

void Prefs::set(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;  // memory already matches what is (or will be) on disk
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    dirty_.emplace(key);
}

bool Prefs::save() {
    if (db_ == nullptr) {
        if (!memoryOnlyReported_) {
            log::error("prefs: running from memory only; changes are not saved to " + path_);
            memoryOnlyReported_ = true;
        }
        return false;
    }
    if (dirty_.empty()) return true;

    std::string failure;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failure = dbError();
    }
    for (auto key = dirty_.begin(); failure.empty() && key != dirty_.end(); ++key) {
        const Value& value = values_.find(*key)->second;
        sqlite3_bind_text64(upsert_, 1, key->data(), key->size(), SQLITE_STATIC, SQLITE_UTF8);
        if (const int* number = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsert_, 2, kKindInt);
            sqlite3_bind_int64(upsert_, 3, *number);
            sqlite3_bind_null(upsert_, 4);
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_int(upsert_, 2, kKindString);
            sqlite3_bind_null(upsert_, 3);
            sqlite3_bind_text64(upsert_, 4, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        if (sqlite3_step(upsert_) != SQLITE_DONE) failure = dbError();
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
    }
    if (failure.empty() && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failure = dbError();
    }
    if (!failure.empty()) {
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        log::error("prefs: cannot save " + std::to_string(dirty_.size()) + " changes to " + path_ + ": " +
                   failure);
        return false;
    }
    dirty_.clear();
    return true;
}

std::vector<PrefEntry> Prefs::entries() const {
    std::vector<PrefEntry> result;
    result.reserve(values_.size());
    for (const auto& [key, value] : values_) {
        if (const int* number = std::get_if<int>(&value)) {
            result.push_back({key, false, *number, {}});
        } else {
            result.push_back({key, true, 0, std::get<std::string>(value)});
        }
    }
    return result;
}

}  // namespace engine
