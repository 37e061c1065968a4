#pragma once
// The player's preference store: typed int/string values by key, kept in memory and written to a SQLite
// file only on save(). A broken file never stops the game: it is moved aside (kept) and a fresh store is
// started; when nothing can be written at all the store runs from memory only.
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

    // Writes every key changed since the last successful save in one durable transaction. On failure the
    // error is logged, false is returned and the changes stay pending for the next save.
    bool save();

    std::vector<PrefEntry> entries() const;  // sorted by key (byte order)
    const std::string& path() const { return path_; }
    bool persistent() const { return db_ != nullptr; }  // false when running from memory only

  private:
    using Value = std::variant<int, std::string>;
    enum class Failure { None, BadFile, Unwritable };
    struct OpenResult {
        Failure failure;
        std::string reason;
    };

    void open();
    OpenResult openStore(bool fileExisted);
    OpenResult checkAndLoad(bool fileExisted);
    OpenResult prepareForWriting();
    bool moveAside(std::string& asidePath, std::string& why) const;
    void closeDb();
    void set(std::string_view key, Value value);
    std::string dbError() const;

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;
    bool memoryOnlyReported_ = false;
};

}  // namespace engine
