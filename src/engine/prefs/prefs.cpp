/*
 * Keeps preferences in memory and writes the changed ones to a SQLite file. open() loads the file
 * into values_ and sorts failures into two kinds: a bad file is moved aside and replaced by a
 * fresh store, while trouble around it leaves it in place and turns saving off. Afterwards the
 * getters answer from memory, the setters change memory and mark keys in dirty_, and write()
 * stores the marked keys in one transaction. A null db_ means saving is off, while getting and
 * setting go on working. PrefsBatch holds saves back until the outermost batch ends.
 */
#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <cctype>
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

// These numbers are stored in the kind column, so changing them would make readRows skip rows
// already saved.
constexpr int kKindInt = 0;
constexpr int kKindString = 1;

// Long enough to ride out another connection's checkpoint, short enough not to freeze a frame for long.
constexpr int kBusyTimeoutMs = 500;

// IF NOT EXISTS lets prepareForWriting() run this on existing stores too. Names, types and column
// order must stay in step with kExpected in checkAndLoad(), or a store made here would be taken
// for a bad file at the next start.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "int_value INTEGER, text_value TEXT)";

// A key keeps one row. Both value columns are replaced along with the kind, so a key that turns
// from number to text leaves no old number behind.
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value, "
    "text_value = excluded.text_value";

// Files SQLite keeps next to the database; they belong to it and travel with it.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Owns one prepared statement and finalizes it on leaving the scope, early returns included.
// sqlite3_close refuses while a statement is open, so these objects have to be gone before
// closeDb() runs.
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
    // Must stay declared before rc_: members initialize in this order, so the null comes first and
    // the prepare call in rc_'s initializer then fills the handle. Swapped, the handle would be
    // overwritten with null and leaked.
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (text == nullptr) return {};
    // The byte count is asked for after the text, the order SQLite needs, and it keeps strings
    // with embedded zero bytes whole.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// The only answers that speak about the file's own bytes. Everything else (I/O errors, no space, cannot
// open, read-only, locked, busy) is about its surroundings: moving a good file aside for those would hide
// the player's progress until it is found by hand.
bool isFileFault(int rc) {
    // Extended codes carry the primary code in their low byte, so SQLITE_CORRUPT_INDEX, 779, also
    // reduces to SQLITE_CORRUPT, 11.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Reads every row of the prefs table into `into` (rows already there are replaced). Returns SQLite's final
// code: SQLITE_DONE when every row was read.
int readRows(sqlite3* db, std::map<std::string, std::variant<int, std::string>, std::less<>>& into,
             int& skipped) {
    sqlite3_stmt* row = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, int_value, text_value FROM prefs", -1, &row, nullptr);
    // A failed prepare leaves row null, so there is nothing to finalize.
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
            ++skipped;
            continue;
        }
        std::string key = columnText(row, 0);
        const sqlite3_int64 kind = sqlite3_column_int64(row, 1);
        if (kind == kKindInt && sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(row, 2);
            // SQLite integers have 64 bits; a value that does not fit an int is skipped rather
            // than cut down to a different number.
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
                into.insert_or_assign(std::move(key), static_cast<int>(value));
                continue;
            }
        } else if (kind == kKindString && sqlite3_column_type(row, 3) == SQLITE_TEXT) {
            into.insert_or_assign(std::move(key), columnText(row, 3));
            continue;
        }
        // Reached by unknown kinds, value columns of the wrong type and integers out of range.
        ++skipped;
    }
    sqlite3_finalize(row);
    return rc;
}

// "file:" URI of a path, for the open flags that only URIs can carry.
std::string fileUri(const std::string& path) {
    const std::string absolute = fs::absolute(path).string();
    std::string uri = "file:";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const unsigned char c : absolute) {
        // Encoding keeps '?', '#' and '%' in a path from being read as URI syntax: "a b?" becomes
        // "a%20b%3F". The byte has to be unsigned, both for isalnum and so that the shift gives an
        // index from 0 to 15.
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return uri;
}

std::string keptText(std::size_t keys) {
    return "keeping the " + std::to_string(keys) + (keys == 1 ? " key" : " keys") + " it holds, saving is off";
}

// Does not follow links, so a dangling link counts as taken. So does a path that cannot be
// examined, whose type is none rather than not_found.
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

// An unset or empty XDG_DATA_HOME also falls through to HOME. With neither usable the file lies in
// the working directory, so it depends on where the game is started.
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

// Runs the checks that need no SQLite first, because opening with the create flag can already make
// a file. Rows are read into a local map and reach values_ only once the outcome is known, so
// nothing from a bad file gets through. On each path that ends with saving off, db_ is null and
// the getters use whatever could be read.
void Prefs::open() {
    if (path_.empty()) {
        log::error("prefs: no file path given; saving is off");
        return;
    }
    const fs::path file(path_);
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            log::error("prefs: cannot create the folder of " + path_ + " (" + ec.message() + "); saving is off");
            return;
        }
    }
    // status() follows links, so a link to a regular file is accepted. Whether the file existed
    // must be settled before openStore() creates it, since a corruption code is held against the
    // file only if it was there before.
    const fs::file_status status = fs::status(file, ec);
    const bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        log::error("prefs: " + path_ + " is not a regular file; left as it is, saving is off");
        return;
    }
    // SQLite would follow a link or fail on a folder there; a dangling link would even be created at its
    // target. The file stays untouched and is read without its companions.
    if (const std::string problem = companionProblem(); !problem.empty()) {
        if (existed) readWithoutWriting(values_);
        log::error("prefs: cannot use " + path_ + " (" + problem + "); " + keptText(values_.size()));
        return;
    }

    Values loaded;
    OpenResult result = openStore(existed, loaded);
    if (result.failure == Failure::None) {
        values_ = std::move(loaded);
        log::info("prefs: opened " + path_ + " (" + std::to_string(values_.size()) + " keys)");
        return;
    }
    // The handle has to be closed before the file is opened a second time or renamed.
    closeDb();
    if (result.failure == Failure::Environment) {
        values_ = std::move(loaded);
        // A file that loads well but cannot be written, such as a read-only one, arrives with
        // loaded set and needs no second reading. Otherwise loaded may hold only part of the rows,
        // and the second look can replace them with more.
        if (existed && !result.loaded) readWithoutWriting(values_);
        log::error("prefs: cannot use " + path_ + " (" + result.reason + "); left it in place, " +
                   keptText(values_.size()));
        return;
    }

    std::string asidePath;
    std::string why;
    // Failure can also mean that the file has moved but a companion has not; no fresh store is
    // started then, as it would meet the old log.
    if (!moveAside(asidePath, why)) {
        log::error("prefs: " + path_ + " is unusable (" + result.reason + ") and cannot be moved aside (" +
                   why + "); saving is off");
        return;
    }
    log::error("prefs: " + path_ + " is unusable (" + result.reason + "); moved it to " + asidePath +
               " and started a fresh store");
    loaded.clear();
    // There is no further attempt after this one: whatever fails now turns saving off, so a
    // persistent fault cannot make open() loop.
    result = openStore(false, loaded);
    if (result.failure != Failure::None) {
        closeDb();
        log::error("prefs: cannot create a fresh store at " + path_ + " (" + result.reason + "); saving is off");
    }
}

std::string Prefs::companionProblem() const {
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path_ + suffix;
        std::error_code ec;
        // Looks at the link itself, so a link is a problem even if it points to a regular file. A
        // type of none, where the path could not be examined, is let through for SQLite to judge.
        const fs::file_type type = fs::symlink_status(companion, ec).type();
        if (type != fs::file_type::not_found && type != fs::file_type::regular && type != fs::file_type::none)
            return companion + " is not a regular file";
    }
    return {};
}

// A second look when the normal open failed for reasons outside the file: first as a plain reader (which
// still sees a leftover log), then ignoring locks and companions altogether. Neither writes to the file.
void Prefs::readWithoutWriting(Values& into) const {
    const std::string plain = fs::path(path_).is_relative() ? "./" + path_ : path_;
    const std::pair<std::string, int> attempts[] = {
        {plain, SQLITE_OPEN_READONLY},
        {fileUri(path_) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI},
    };
    for (const auto& [name, flags] : attempts) {
        sqlite3* db = nullptr;
        Values read;
        int skipped = 0;
        int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            rc = readRows(db, read, skipped);
        }
        // Also needed after a failed open, since SQLite usually hands back a handle even then;
        // closing null does nothing.
        sqlite3_close(db);
        // Keeps the fuller result, so a second attempt that breaks off early does not replace a
        // longer first one. A complete read ends the search, even if it found no rows.
        if (read.size() > into.size()) into = std::move(read);
        if (rc == SQLITE_DONE) return;
    }
}

Prefs::OpenResult Prefs::openStore(bool fileExisted, Values& into) {
    // A relative name such as "file:x" or ":memory:" must still mean a plain file to SQLite.
    const std::string name = fs::path(path_).is_relative() ? "./" + path_ : path_;
    const int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // Without a handle there is no connection to ask for a message, so the text comes from the
        // code alone.
        const std::string reason = db_ != nullptr ? dbError() : sqlite3_errstr(rc);
        return {fileExisted && isFileFault(rc) ? Failure::BadFile : Failure::Environment, reason};
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Closing would otherwise fold a leftover log into a file that may be bad, then delete the log.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Reading and checking come before prepareForWriting(), which holds the first statements that
    // can change the file.
    OpenResult result = checkAndLoad(fileExisted, into);
    if (result.failure != Failure::None) return result;
    // The content has passed the checks, so closing may fold the log into the file again.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    result = prepareForWriting();
    // Set even when prepareForWriting() failed, so that open() keeps the rows already read instead
    // of reading the file again.
    result.loaded = true;
    return result;
}

// Reads only: a file that turns out to be bad must reach the aside copy byte for byte.
Prefs::OpenResult Prefs::checkAndLoad(bool fileExisted, Values& into) {
    auto sqliteFailure = [&](int rc) {
        if (fileExisted && isFileFault(rc)) {
            into.clear();  // a half-read bad file would show the player a mix of old values and defaults
            return OpenResult{Failure::BadFile, dbError()};
        }
        return OpenResult{Failure::Environment, dbError()};
    };

    {
        // The check answers with a single "ok" row or with one row per fault. It is stepped to the
        // end so that an error code raised midway is noticed too, but only the first fault is kept
        // for the log.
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
        // One query settles two questions: whether the database holds anything, and whether it has
        // a prefs table. Nothing at all means a new store; other contents without that table count
        // as a bad file, which open() moves aside instead of adding a table to it.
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
            // In table_info, column 1 is the name, 2 the declared type and 5 the position in the
            // primary key, 0 for none. Surplus rows are only counted, so a longer table is
            // rejected by its count without reading past kExpected.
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

    int skipped = 0;
    const int rc = readRows(db_, into, skipped);
    if (rc != SQLITE_DONE) return sqliteFailure(rc);
    if (skipped > 0) {
        // The rows stay in the file untouched; a later set of the same key overwrites them.
        log::error("prefs: " + path_ + ": ignored " + std::to_string(skipped) + " unreadable entries");
    }
    return {Failure::None, {}, true};
}

// Every failure here is reported as Environment: the content has already been checked, so a good
// file is never moved aside for being unwritable.
Prefs::OpenResult Prefs::prepareForWriting() {
    auto failure = [&](std::string what) { return OpenResult{Failure::Environment, what + ": " + dbError()}; };

    {
        Statement wal(db_, "PRAGMA journal_mode=WAL");
        if (!wal.ok()) return failure("journal mode");
        if (sqlite3_step(wal.get()) != SQLITE_ROW) return failure("journal mode");
        const std::string mode = columnText(wal.get(), 0);
        if (mode != "wal") log::info("prefs: " + path_ + " stays in journal mode " + mode);
    }
    // In WAL mode, FULL syncs the log at each commit, so a finished save is meant to survive a
    // power cut.
    if (sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failure("synchronous mode");
    }
    if (sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failure("creating the table");
    }
    // A read-write open quietly falls back to read-only on a protected file, and creating a table
    // that exists writes nothing, so the steps above can succeed there and this has to be asked
    // directly.
    if (sqlite3_db_readonly(db_, "main") == 1) return {Failure::Environment, "the file is read-only"};
    // Kept and reused by each write() until closeDb() finalizes it.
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
    // A rename replaces an existing target, so a name is used only if it and its three companion
    // names are free. A second copy within the same second gets "-1" at the end.
    for (int n = 1; taken(candidate); ++n) candidate = base + "-" + std::to_string(n);

    std::error_code ec;
    // The main file goes first, so a failure at this point leaves everything where it was.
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

// Finalizes the save statement first, because sqlite3_close refuses while one is open. Both
// pointers end up null, so the destructor's call after a failed open() has no effect.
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
    // A key that holds text gives the default; numbers and text are not converted into each other
    // here or in getString().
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
        // A value of the other kind compares unequal, so setting a number over text replaces it
        // and marks the key.
        if (it->second == value) return;  // memory already matches what is (or will be) on disk
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    // Only the key is noted. write() takes the value held at that time, so values set and replaced
    // between two saves are not written.
    dirty_.emplace(key);
}

// Within a batch, true means only that the save was noted; its result comes from the commit() that
// ends the outermost batch.
bool Prefs::save() {
    if (batchDepth_ > 0) {
        batchWantsSave_ = true;
        return true;
    }
    return write();
}

// Stores the dirty keys all together or not at all. dirty_ is cleared only after the commit, so a
// failed save is tried again in full by the next one.
bool Prefs::write() {
    // Logs only the first of a run of failures, since a game may save often; the next successful
    // write of changes rearms it.
    auto report = [&](const std::string& line) {
        if (!failureReported_) log::error(line);
        failureReported_ = true;
        return false;
    };
    // Comes before the check for changes, so with saving off the result is false even if nothing
    // is waiting.
    if (db_ == nullptr) return report("prefs: saving is off; changes are not saved to " + path_);
    if (dirty_.empty()) return true;

    std::string failure;
    // IMMEDIATE takes the write lock at the start, so a lock held elsewhere shows up here, after
    // waiting up to the busy timeout, and not midway through the keys.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failure = dbError();
    }
    for (auto key = dirty_.begin(); failure.empty() && key != dirty_.end(); ++key) {
        // set() stores the value before it marks the key, so this lookup finds an entry.
        const Value& value = values_.find(*key)->second;
        // SQLITE_STATIC means SQLite keeps the pointers without copying. Key and text stay in
        // place in dirty_ and values_ until the bindings are cleared at the end of the round.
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
        // The message is taken at once, before later calls on the connection can replace it. The
        // reset still runs after a failure, leaving the statement ready for the next save.
        if (sqlite3_step(upsert_) != SQLITE_DONE) failure = dbError();
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
    }
    if (failure.empty() && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failure = dbError();
    }
    if (!failure.empty()) {
        // Autocommit is 0 only while a transaction is open. A failed BEGIN never started one, and
        // errors such as a full disk can make SQLite roll back by itself, so there may be nothing
        // to undo.
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return report("prefs: cannot save " + std::to_string(dirty_.size()) + " changes to " + path_ + ": " +
                      failure + "; they are kept for the next save");
    }
    dirty_.clear();
    if (failureReported_) log::info("prefs: saving to " + path_ + " works again");
    failureReported_ = false;
    return true;
}

// Batches nest by this count, and the reference means the Prefs must outlive the batch.
PrefsBatch::PrefsBatch(Prefs& prefs) : prefs_(prefs) {
    ++prefs_.batchDepth_;
}

PrefsBatch::~PrefsBatch() {
    commit();
}

// Counts its batch out once, so the destructor does nothing after an explicit commit. With two
// nested batches and a save() in the inner one, the inner commit lowers the depth from 2 to 1 and
// returns true; the outer one brings it to 0 and writes. If no save was asked for, the changes
// stay in memory as dirty.
bool PrefsBatch::commit() {
    if (!open_) return true;
    open_ = false;
    if (--prefs_.batchDepth_ > 0 || !prefs_.batchWantsSave_) return true;
    prefs_.batchWantsSave_ = false;
    return prefs_.write();
}

// Returns copies sorted by key, the order of the map. The flag is true for text, and the field of
// the other kind is left at 0 or empty.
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
