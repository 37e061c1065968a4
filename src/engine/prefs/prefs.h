#pragma once
// The player's preference store: typed int/string values by key, kept in memory and written to a SQLite
// file only on save(). A broken file never stops the game. Only a file SQLite itself calls corrupt or not a
// database (or one that fails the integrity check) is moved aside (kept) and replaced by a fresh store.
// Every fault of the surroundings (full disk, read-only or locked file, I/O errors, a -wal or -shm that is
// not a plain file) leaves the file alone: what could be read stays readable and saving is off.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct PrefEntry {
    std::string key;
    bool isString;
    int intValue;             // 0 when isString
    std::string stringValue;  // empty when !isString
};

class Prefs {
  public:
    explicit Prefs(std::string path);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // $XDG_DATA_HOME/undead-trail/prefs.db, else $HOME/.local/share/undead-trail/prefs.db,
    // else ./undead-trail-prefs.db.
    static std::string defaultPath();

    // The default when the key is missing or holds the other type.
    int getInt(std::string_view key, int defaultValue) const;
    std::string getString(std::string_view key, std::string_view defaultValue) const;
    bool hasKey(std::string_view key) const;

    // A key has one type: setting replaces both the old value and its type.
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string_view value);

    // Writes every key changed since the last successful save in one durable transaction. On failure
    // false is returned and the changes stay pending for the next save; the first failure after a success
    // is logged, repeats are not. Inside a batch the write waits for the batch's end.
    bool save();

    std::vector<PrefEntry> entries() const;  // sorted by key (byte order)
    const std::string& path() const { return path_; }
    bool persistent() const { return db_ != nullptr; }  // false when running from memory only

  private:
    friend class PrefsBatch;
    using Value = std::variant<int, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;
    enum class Failure { None, BadFile, Environment };
    struct OpenResult {
        Failure failure;
        std::string reason;
        bool loaded = false;  // every row was read
    };

    void open();
    OpenResult openStore(bool fileExisted, Values& into);
    OpenResult checkAndLoad(bool fileExisted, Values& into);
    OpenResult prepareForWriting();
    std::string companionProblem() const;
    void readWithoutWriting(Values& into) const;
    bool moveAside(std::string& asidePath, std::string& why) const;
    void closeDb();
    void set(std::string_view key, Value value);
    bool write();
    std::string dbError() const;

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    Values values_;
    std::set<std::string, std::less<>> dirty_;
    bool failureReported_ = false;  // the current run of failing saves has been logged
    int batchDepth_ = 0;
    bool batchWantsSave_ = false;
};

// Makes the saves of one change of state (a level's end, a purchase, a payment) one durable transaction:
// while a batch is open, save() only notes that a save is due; the outermost batch writes everything at its
// end, so a crash keeps either the whole change or none of it.
class PrefsBatch {
  public:
    explicit PrefsBatch(Prefs& prefs);
    ~PrefsBatch();  // commits, unless commit() already did
    PrefsBatch(const PrefsBatch&) = delete;
    PrefsBatch& operator=(const PrefsBatch&) = delete;

    // Ends the batch now; the result of its save (true when nothing was due or an outer batch goes on).
    bool commit();

  private:
    Prefs& prefs_;
    bool open_ = true;
};

}  // namespace engine
