/*
 * Exercises the Prefs key-value store against real SQLite files in a temporary folder that each
 * fixture object makes for itself. Many tests write through one Prefs, let it close, and open a
 * second one to see what reached the disk. RawDb changes or locks the same file from outside, and
 * LogCapture counts the errors that follow. A damaged file is expected to move aside for a fresh
 * store, while a fault around a healthy file must leave it in place with saving off. Mounts are
 * shared by the whole process, so the fault fixture releases them in TearDown, before its folder
 * is deleted.
 */
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::Prefs;

// Owns one folder and deletes it with everything in it, so tests need no cleanup of their own.
// Copying is off because two owners would both delete the same folder.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "ut-prefs-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the string holds the real folder name only
        // after this call.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // Tests lock folders down; open them again so everything can be removed.
        std::error_code ec;
        // A folder is visited before its contents, and the iterator enters it only on increment.
        // Restoring the owner's rights at each visit therefore comes just in time for the walk to
        // go deeper. The error_code overloads keep the filesystem calls from throwing inside a
        // destructor.
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            if (it->is_directory(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A file that is missing or cannot be opened reads as an empty string, so callers that need real
// content have to check for it.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so old content never remains behind shorter new content. An empty string still
// creates the file, with zero bytes.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int errorLines(const LogCapture& capture) {
    const auto lines = capture.lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.level == LogLevel::Error; }));
}

// Finds the first error line that contains all the parts, in whatever order they appear. Lines of
// other levels are passed over even when their text matches.
std::optional<std::string> errorLineWith(const LogCapture& capture, const std::vector<std::string>& parts) {
    for (const auto& line : capture.lines()) {
        if (line.level != LogLevel::Error) continue;
        if (std::all_of(parts.begin(), parts.end(),
                        [&](const std::string& p) { return line.text.find(p) != std::string::npos; })) {
            return line.text;
        }
    }
    return std::nullopt;
}

// A direct connection, standing in for another process or another tool touching the file.
class RawDb {
  public:
    // sqlite3_open creates a database when the file does not exist, and the helpers that build
    // foreign databases rely on that. A failed open is recorded as a test failure but does not
    // throw.
    explicit RawDb(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        // One call may hold several statements separated by semicolons. An error is recorded
        // without ending the test, and sqlite3_free accepts the null pointer left by a successful
        // run.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        }
        sqlite3_free(error);
    }
    // Returns the first column of the first row, with numbers turned into text by SQLite. A NULL
    // comes back as an empty string, but a query without rows is a test failure.
    std::string text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The text belongs to the statement and is gone after sqlite3_finalize, so it is
            // copied here.
            result = t ? t : "";
        } else {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
        }
        sqlite3_finalize(stmt);
        return result;
    }

  private:
    sqlite3* db_ = nullptr;
};

class PrefsTest : public ::testing::Test {
  protected:
    // Many of these tests provoke errors on purpose; they are examined through LogCapture and need
    // not fill the console.
    void SetUp() override { engine::log::setConsole(false); }
    void TearDown() override { engine::log::setConsole(true); }

    std::string dbPath() const { return (dir_.path() / "prefs.db").string(); }

    // Moved-aside databases (not their -wal/-shm companions), oldest name first.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            const std::string name = entry.path().filename().string();
            // A write-ahead log moved along with its database has the same prefix. Counting it
            // would turn one moved database into two results.
            const bool companion =
                name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
            if (name.starts_with("prefs.db.corrupt-") && !companion) found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    TempDir dir_;
};

// --- Values on disk -------------------------------------------------------------------------------------

struct IntCase {
    std::string key;
    int value;
};
struct StringCase {
    std::string key;
    std::string value;
};

// The quotes in the keys would break SQL built by pasting text together. The empty key is an
// ordinary key here, and the two limits show that nothing is narrowed on the way to the file and
// back.
const std::vector<IntCase> kIntCases = {
    {"coins", 0},     {"kills", 1},     {"ammo'", -1}, {"zombie \"boss\" hp", -123456},
    {"min", INT_MIN}, {"max", INT_MAX}, {"", 42},      {"ключ ゾンビ", 7},
};

// The value with an embedded nul is given its length, 6 + 1 + 5 = 12 bytes; without it the string
// would end after "before". It fails to come back whole if any step treats the value as a C
// string.
const std::vector<StringCase> kStringCases = {
    {"empty", ""},
    {"name", "Survivor"},
    {"quotes", "it's a \"Sawed-off\" 'shotgun'"},
    {"sql", "'); DROP TABLE prefs; --"},
    {"spaces", "  padded  value  "},
    {"unicode", "Zombie 🧟 — ゾンビ — Über"},
    {"lines", "first\nsecond\ttab"},
    {"embedded nul", std::string("before\0after", 12)},
    {"weapon 'M4' \"ammo\"", "full"},
};

// The inner block closes the first store, so the second one can only know these values from the
// file.
TEST_F(PrefsTest, SavedValuesSurviveReopenExactly) {
    {
        Prefs prefs(dbPath());
        ASSERT_TRUE(prefs.persistent());
        for (const auto& c : kIntCases) prefs.setInt(c.key, c.value);
        for (const auto& c : kStringCases) prefs.setString(c.key, c.value);
        ASSERT_TRUE(prefs.save());
    }
    Prefs reopened(dbPath());
    for (const auto& c : kIntCases) {
        SCOPED_TRACE("int key '" + c.key + "'");
        EXPECT_TRUE(reopened.hasKey(c.key));
        // 999 is not among the stored numbers, so a lost value cannot pass by returning the
        // default.
        EXPECT_EQ(reopened.getInt(c.key, 999), c.value);
    }
    for (const auto& c : kStringCases) {
        SCOPED_TRACE("string key '" + c.key + "'");
        EXPECT_TRUE(reopened.hasKey(c.key));
        EXPECT_EQ(reopened.getString(c.key, "default"), c.value);
    }
    // All keys in the two tables differ, so the sum also shows that no entry was dropped, merged
    // or added.
    EXPECT_EQ(reopened.entries().size(), kIntCases.size() + kStringCases.size());
}

// Closing a store does not save it. The level goes to disk as 3, becomes 4 in memory only, and
// must read as 3 again after reopening.
TEST_F(PrefsTest, OnlySavedChangesReachTheDisk) {
    {
        Prefs prefs(dbPath());
        prefs.setInt("level", 3);
        prefs.setString("character", "Ana");
        ASSERT_TRUE(prefs.save());
        prefs.setInt("level", 4);         // changed after the save
        prefs.setString("new key", "x");  // never saved
    }
    {
        Prefs prefs(dbPath());
        EXPECT_EQ(prefs.getInt("level", 0), 3);
        EXPECT_EQ(prefs.getString("character", ""), "Ana");
        EXPECT_FALSE(prefs.hasKey("new key"));
        // A later save adds to what is there instead of replacing it.
        prefs.setInt("wave", 9);
        ASSERT_TRUE(prefs.save());
    }
    Prefs prefs(dbPath());
    EXPECT_EQ(prefs.getInt("level", 0), 3);
    EXPECT_EQ(prefs.getInt("wave", 0), 9);
    EXPECT_EQ(prefs.getString("character", ""), "Ana");
    EXPECT_EQ(prefs.entries().size(), 3u);
}

// A key has one value of one type, whichever was set last. The slot goes from number to text and
// the flag from text to number, each across separate saves, so an existing row has to change its
// type on disk.
TEST_F(PrefsTest, SettingTheOtherTypeReplacesValueAndType) {
    {
        Prefs prefs(dbPath());
        prefs.setInt("slot", 5);
        ASSERT_TRUE(prefs.save());
        prefs.setString("slot", "five");
        prefs.setString("flag", "on");
        ASSERT_TRUE(prefs.save());
        prefs.setInt("flag", 1);
        ASSERT_TRUE(prefs.save());
    }
    Prefs prefs(dbPath());
    // The number 5 once stored here must be gone; a read with the wrong type gets the default, -7.
    EXPECT_EQ(prefs.getInt("slot", -7), -7);
    EXPECT_EQ(prefs.getString("slot", ""), "five");
    EXPECT_EQ(prefs.getInt("flag", -7), 1);
    EXPECT_EQ(prefs.getString("flag", "none"), "none");
    const auto all = prefs.entries();
    // Two entries mean that the old type did not survive as a second row. Entries come sorted by
    // key, which is why the flag is at index 0.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[0].isString);  // "flag"
    EXPECT_TRUE(all[1].isString);   // "slot"
}

// The same table of expectations runs on unsaved values in memory and again on a reopened store,
// so both paths must treat missing keys and wrong types alike. The defaults differ from everything
// stored, which separates a real 0 or empty text from a fallback.
TEST_F(PrefsTest, DefaultsForMissingKeysAndTypeMismatch) {
    auto check = [](const Prefs& prefs) {
        struct Case {
            const char* key;
            bool has;
            int intRead;
            std::string stringRead;
        };
        const Case cases[] = {
            {"missing", false, -5, "fallback"},
            {"score", true, 120, "fallback"},  // an int read as a string
            {"name", true, -5, "Zed"},         // a string read as an int
            {"zero", true, 0, "fallback"},     // a stored 0 is not "missing"
            {"blank", true, -5, ""},           // a stored "" is not "missing"
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(prefs.hasKey(c.key), c.has);
            EXPECT_EQ(prefs.getInt(c.key, -5), c.intRead);
            EXPECT_EQ(prefs.getString(c.key, "fallback"), c.stringRead);
        }
    };
    {
        Prefs prefs(dbPath());
        prefs.setInt("score", 120);
        prefs.setString("name", "Zed");
        prefs.setInt("zero", 0);
        prefs.setString("blank", "");
        check(prefs);  // straight from memory
        ASSERT_TRUE(prefs.save());
    }
    check(Prefs(dbPath()));  // and from disk
}

// The keys go in out of order. By bytes, "A" (0x41) comes before "a" (0x61), "a" before the longer
// "a b", and "é" last because its UTF-8 form starts with 0xC3. A locale-aware order would differ.
TEST_F(PrefsTest, EntriesAreSortedByteWise) {
    Prefs prefs(dbPath());
    for (const char* key : {"é", "b", "a b", "A", "", "a"}) prefs.setInt(key, 1);
    // Changing the type of an existing key must neither add an entry nor move it, so "a" is still
    // at index 2 below.
    prefs.setString("a", "text");
    const std::vector<std::string> expected = {"", "A", "a", "a b", "b", "é"};

    auto keysOf = [](const std::vector<engine::PrefEntry>& entries) {
        std::vector<std::string> keys;
        for (const auto& e : entries) keys.push_back(e.key);
        return keys;
    };
    EXPECT_EQ(keysOf(prefs.entries()), expected);
    const auto a = prefs.entries()[2];
    EXPECT_TRUE(a.isString);
    EXPECT_EQ(a.stringValue, "text");
    EXPECT_EQ(prefs.entries()[1].intValue, 1);

    ASSERT_TRUE(prefs.save());
    EXPECT_EQ(keysOf(Prefs(dbPath()).entries()), expected);
}

TEST_F(PrefsTest, FileIsInWalModeAndSaveWritesOnlyChangedKeys) {
    {
        Prefs prefs(dbPath());
        prefs.setInt("untouched", 1);
        ASSERT_TRUE(prefs.save());
        {
            RawDb other(dbPath());
            // WAL mode is stored in the database file, so a separate connection can see what Prefs
            // selected.
            EXPECT_EQ(other.text("PRAGMA journal_mode"), "wal");
            // The open store still remembers 1 for this key. Since the key has not changed there
            // since the last save, the next save must leave the 50 from outside alone.
            other.exec("UPDATE prefs SET int_value = 50 WHERE key = 'untouched'");
        }
        prefs.setInt("changed", 2);
        ASSERT_TRUE(prefs.save());
    }
    Prefs prefs(dbPath());
    EXPECT_EQ(prefs.getInt("untouched", 0), 50);  // a full rewrite would have put 1 back
    EXPECT_EQ(prefs.getInt("changed", 0), 2);
}

TEST_F(PrefsTest, FailedSaveKeepsChangesForTheNextSave) {
    Prefs prefs(dbPath());
    prefs.setInt("first", 1);
    ASSERT_TRUE(prefs.save());
    {
        RawDb other(dbPath());
        other.exec("BEGIN IMMEDIATE");  // holds the write lock
        // Both changes are made while another connection holds the lock, so the save below cannot
        // write them. They have to stay marked as unsaved even though that save was attempted.
        prefs.setInt("second", 2);
        prefs.setString("third", "3");
        LogCapture capture;
        EXPECT_FALSE(prefs.save());
        EXPECT_TRUE(errorLineWith(capture, {dbPath()}).has_value());
        other.exec("ROLLBACK");
    }
    // Nothing is set again before this retry, so the values found after reopening can only come
    // from the changes kept by the failed save.
    ASSERT_TRUE(prefs.save());
    Prefs reopened(dbPath());
    EXPECT_EQ(reopened.getInt("first", 0), 1);
    EXPECT_EQ(reopened.getInt("second", 0), 2);
    EXPECT_EQ(reopened.getString("third", ""), "3");
}

TEST_F(PrefsTest, CreatesMissingParentFolders) {
    const fs::path nested = dir_.path() / "a" / "b" / "prefs.db";
    {
        Prefs prefs(nested.string());
        EXPECT_TRUE(prefs.persistent());
        EXPECT_EQ(prefs.path(), nested.string());
        prefs.setString("k", "v");
        ASSERT_TRUE(prefs.save());
    }
    EXPECT_EQ(Prefs(nested.string()).getString("k", ""), "v");
}

TEST_F(PrefsTest, UnreadableRowsAreSkippedAndKeptOnDisk) {
    {
        Prefs prefs(dbPath());
        prefs.setInt("good", 1);
        ASSERT_TRUE(prefs.save());
    }
    {
        RawDb other(dbPath());
        // The columns are key, kind, int_value and text_value, where kind 0 is a number and 1 is
        // text. Kind 7 is neither of them.
        other.exec("INSERT INTO prefs VALUES('unknown kind', 7, 1, NULL)");
        // 4294967296 is 2^32. Cut down to 32 bits it would become 0 and look like a valid number,
        // so the range must be checked before narrowing.
        other.exec("INSERT INTO prefs VALUES('too big', 0, 4294967296, NULL)");
        other.exec("INSERT INTO prefs VALUES('no text', 1, NULL, NULL)");
    }
    LogCapture capture;
    Prefs prefs(dbPath());
    EXPECT_TRUE(prefs.persistent());
    EXPECT_EQ(prefs.getInt("good", 0), 1);
    EXPECT_FALSE(prefs.hasKey("unknown kind"));
    EXPECT_FALSE(prefs.hasKey("too big"));
    EXPECT_FALSE(prefs.hasKey("no text"));
    // Three bad rows give one error line together, not one each, and they are no reason to move
    // the whole file aside.
    EXPECT_EQ(errorLines(capture), 1);
    EXPECT_TRUE(asideFiles().empty());
    RawDb other(dbPath());
    // One good row and three unreadable ones: skipping a row while loading must not delete it.
    EXPECT_EQ(other.text("SELECT count(*) FROM prefs"), "4");
}

// --- Broken files -----------------------------------------------------------------------------------------

struct CorruptCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    // False for content that SQLite accepts as a new, empty database; such a file is used where it
    // is, without an error.
    bool movedAside;
};
// gtest would otherwise print the parameter as raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
void writeGarbage(const fs::path& file) {
    std::mt19937 rng(1234);
    std::string bytes(8192, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() & 0xff);
    writeBytes(file, bytes);
}

// Builds a real store and then cuts it short. Its start remains a valid SQLite header, so unlike
// random bytes this file still looks like a database until its missing pages are noticed.
void writeTruncatedDatabase(const fs::path& file) {
    {
        Prefs prefs(file.string());
        // 400 values of 200 bytes are 80000 bytes of text, which already exceeds the 65536 bytes
        // required below. Closing the store brings the write-ahead log into the main file, so the
        // size is measured after the block.
        for (int i = 0; i < 400; ++i)
            prefs.setString("key " + std::to_string(i), std::string(200, 'a' + i % 26));
        ASSERT_TRUE(prefs.save());
    }
    const auto size = fs::file_size(file);
    ASSERT_GT(size, 16u * 4096u);  // many pages, so cutting it loses real content
    // The extra 100 bytes put the cut inside a page instead of on a page boundary.
    fs::resize_file(file, size / 2 + 100);
}

// A healthy database that belongs to something else. It must be kept aside like a damaged one, not
// extended with a prefs table.
void writeOtherTables(const fs::path& file) {
    RawDb db(file);
    db.exec("CREATE TABLE scores(player TEXT, points INTEGER); INSERT INTO scores VALUES('ana', 10)");
}

// Here the table name matches but the columns do not, so checking for the name alone would accept
// the file.
void writeWrongPrefsColumns(const fs::path& file) {
    RawDb db(file);
    db.exec("CREATE TABLE prefs(name TEXT, value BLOB); INSERT INTO prefs VALUES('coins', x'00ff')");
}

const CorruptCase kCorruptCases[] = {
    {"RandomBytes", writeGarbage, true},
    {"ShortText", [](const fs::path& f) { writeBytes(f, "this is not a database\n"); }, true},
    {"TruncatedDatabase", writeTruncatedDatabase, true},
    {"OtherTables", writeOtherTables, true},
    {"WrongPrefsColumns", writeWrongPrefsColumns, true},
    {"ZeroBytes", [](const fs::path& f) { writeBytes(f, ""); }, false},
};

class PrefsCorruptTest : public PrefsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(PrefsCorruptTest, BadFileIsKeptAsideAndAFreshStoreWorks) {
    const CorruptCase& c = GetParam();
    c.make(dbPath());
    // A fatal assertion inside the maker only returns from the maker, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
    // Taken before Prefs sees the file, since the copy kept aside must match it byte for byte.
    const std::string original = readBytes(dbPath());

    {
        LogCapture capture;
        Prefs prefs(dbPath());
        EXPECT_TRUE(prefs.persistent());
        EXPECT_TRUE(prefs.entries().empty());

        const auto aside = asideFiles();
        if (c.movedAside) {
            // Fatal, because the lines below index the first element.
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readBytes(aside[0]), original);
            EXPECT_EQ(errorLines(capture), 1);
            EXPECT_TRUE(errorLineWith(capture, {dbPath(), aside[0].string()}).has_value())
                << "the error line must name both paths";
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(errorLines(capture), 0);
        }
        prefs.setString("after", "recovery");
        EXPECT_TRUE(prefs.save());
    }

    // Recovery must be finished after the first run: the second open finds a normal store, logs no
    // error and moves nothing more aside.
    LogCapture capture;
    Prefs reopened(dbPath());
    EXPECT_EQ(reopened.getString("after", ""), "recovery");
    EXPECT_EQ(errorLines(capture), 0);
    EXPECT_EQ(asideFiles().size(), c.movedAside ? 1u : 0u);
}

// The case name becomes part of the test name, which is why the names in the table hold letters
// only.
INSTANTIATE_TEST_SUITE_P(Contents, PrefsCorruptTest, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two bad files follow each other almost at once, so a name for the kept copy that could
// repeat within a short time would overwrite the first one.
TEST_F(PrefsTest, RepeatedCorruptionKeepsEveryBadCopy) {
    const std::string first = "first broken file, not a database at all";
    const std::string second = "second broken file, also not a database";
    writeBytes(dbPath(), first);
    { Prefs prefs(dbPath()); }
    // By now the first recovery has put a working database at this path; this replaces it with the
    // second broken file.
    writeBytes(dbPath(), second);
    { Prefs prefs(dbPath()); }

    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {readBytes(aside[0]), readBytes(aside[1])};
    // The order of the generated names is not part of what is tested, so the contents are compared
    // sorted.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{first, second}));
}

TEST_F(PrefsTest, LeftoverWalOfABadFileMovesWithIt) {
    // A write-ahead log left by a crash beside a file whose first page is later damaged. The log holds only
    // a later change to one table page, so SQLite still has to read the damaged page 1 from the file.
    const fs::path source = dir_.path() / "source.db";
    const fs::path wal = dbPath() + "-wal";
    {
        RawDb db(source);
        db.exec("PRAGMA journal_mode=WAL");
        db.exec(
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, int_value INTEGER, "
            "text_value TEXT)");
        // The checkpoint moves the table definition into the main file and empties the log.
        // Turning automatic checkpoints off then keeps the following insert in the log alone.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint=0");
        db.exec("INSERT INTO prefs VALUES('stale', 0, 1, NULL)");
        // Copied while the connection is still open, because closing the last connection would
        // merge the log into the database and delete it.
        fs::copy_file(source.string() + "-wal", wal);
    }
    writeGarbage(dbPath());
    const std::string walBytes = readBytes(wal);
    ASSERT_FALSE(walBytes.empty());

    {
        LogCapture capture;
        Prefs prefs(dbPath());
        ASSERT_TRUE(prefs.persistent());
        // Had the old log stayed beside the fresh database, its row could have come back as if it
        // belonged there.
        EXPECT_FALSE(prefs.hasKey("stale"));
        EXPECT_EQ(errorLines(capture), 1);
        const auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        // The log keeps the name of its database plus -wal, so the two still form a pair that
        // SQLite can open together.
        EXPECT_EQ(readBytes(aside[0].string() + "-wal"), walBytes);
        prefs.setInt("fresh", 1);
        ASSERT_TRUE(prefs.save());
    }
    Prefs reopened(dbPath());
    EXPECT_EQ(reopened.entries().size(), 1u);
    EXPECT_EQ(reopened.getInt("fresh", 0), 1);
}

// --- Faults of the surroundings -------------------------------------------------------------------------

// Read-only folders and small disks made for real: as root, file modes do not stop writes, so the test
// process takes a mount namespace of its own and mounts there (gone when the process ends). Without the
// right to mount, folder modes do the read-only part and the full-disk cases are skipped.
class Mounts {
  public:
    // Built on first use and then shared, because the mount namespace belongs to the process and
    // should be set up once.
    static Mounts& get() {
        static Mounts mounts;
        return mounts;
    }
    bool available() const { return available_; }

    // False (with a reason) when neither a mount nor folder modes can make `dir` read-only.
    bool makeReadOnly(const fs::path& dir, std::string& why) {
        if (available_) {
            // Two calls are needed: the bind makes the folder a mount of its own, and Linux
            // applies the read-only flag to a bind mount only through a remount.
            if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                why = std::string("read-only bind mount: ") + std::strerror(errno);
                return false;
            }
            mounted_.push_back(dir);
            return true;
        }
        if (geteuid() == 0) {
            why = "root ignores folder permissions and cannot mount here";
            return false;
        }
        // Reading and listing stay possible, but files can no longer be created, renamed or
        // removed in the folder. SQLite therefore cannot add its companion files.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        return true;
    }
    bool makeSmallDisk(const fs::path& dir, std::size_t bytes, std::string& why) {
        if (!available_) {
            why = "no right to mount a small tmpfs";
            return false;
        }
        // The mount point must exist before the tmpfs can be placed on it. The size option then
        // caps how much the folder can hold.
        fs::create_directories(dir);
        const std::string options = "size=" + std::to_string(bytes);
        if (mount("ut-prefs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why = std::string("tmpfs: ") + std::strerror(errno);
            return false;
        }
        mounted_.push_back(dir);
        return true;
    }
    void releaseAll() {
        // The newest mount goes first, so one placed inside another is released before its parent.
        // MNT_DETACH lets the unmount succeed while files there are still open. The cleared list
        // makes a second call do nothing, which matters because a test may release early and
        // TearDown calls this again.
        for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
        mounted_.clear();
    }

  private:
    Mounts() {
        // Both steps must succeed. Marking the whole tree private after unshare stops later mounts
        // from spreading back to the namespace the process came from.
        available_ = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    bool available_ = false;
    std::vector<fs::path> mounted_;
};

// Fills the disk holding `dir` to the last byte; removing the returned file frees it again.
fs::path fillDisk(const fs::path& dir) {
    const fs::path filler = dir / "filler";
    std::FILE* out = std::fopen(filler.c_str(), "wb");
    const std::string block(4096, 'x');
    // Whole blocks go first for speed, until one is written short. The single bytes after that use
    // up what a full block no longer fits into. If the file could not be opened, both loops and
    // the close are skipped.
    while (out != nullptr && std::fwrite(block.data(), 1, block.size(), out) == block.size()) {
    }
    for (int i = 0; out != nullptr && i < 4096 && std::fputc('x', out) != EOF; ++i) {
    }
    if (out != nullptr) std::fclose(out);
    return filler;
}

// The two helpers are public because the fault cases call them from plain lambdas outside the
// class. GTEST_SKIP inside a helper returns only from that helper, so the calling test has to
// check IsSkipped() and return itself.
class PrefsFaultTest : public PrefsTest {
  public:
    void readOnly(const fs::path& dir) {
        std::string why;
        if (!Mounts::get().makeReadOnly(dir, why)) GTEST_SKIP() << why;
    }
    void smallDisk(const fs::path& dir) {
        std::string why;
        // 256 KiB is enough for a small store, with room for a 64 KiB value, and is quickly
        // filled.
        if (!Mounts::get().makeSmallDisk(dir, 256 * 1024, why)) GTEST_SKIP() << why;
    }

  protected:
    void TearDown() override {
        // Must come before the fixture is destroyed, as its temporary folder cannot be removed
        // while parts of it are mounted or read-only.
        Mounts::get().releaseAll();
        PrefsTest::TearDown();
    }
    // A store at `file` holding coins = 77 and name = "Ana", closed cleanly.
    static void writeStore(const fs::path& file) {
        // The store closes on return, which folds its log into the main file. The bytes a test
        // reads afterwards are then the complete store.
        Prefs prefs(file.string());
        ASSERT_TRUE(prefs.persistent());
        prefs.setInt("coins", 77);
        prefs.setString("name", "Ana");
        ASSERT_TRUE(prefs.save());
    }
    // What every fault of the surroundings must give: the file where it was with its bytes, every value it
    // holds, one error naming it, saving off and reported once, nothing moved aside.
    void expectKeptAndSavingOff(const fs::path& file, const std::string& before) {
        {
            LogCapture capture;
            Prefs prefs(file.string());
            EXPECT_FALSE(prefs.persistent());
            EXPECT_EQ(prefs.getInt("coins", 0), 77);
            EXPECT_EQ(prefs.getString("name", ""), "Ana");
            EXPECT_EQ(prefs.entries().size(), 2u);
            EXPECT_EQ(errorLines(capture), 1);
            EXPECT_TRUE(errorLineWith(capture, {file.string()}).has_value());

            // Separates the single error from opening from the single error that the failing saves
            // may add.
            capture.clear();
            // The values 0 and 1 differ from the stored 77, so a write that slipped through would
            // show in the comparison of bytes at the end.
            prefs.setInt("coins", 0);
            EXPECT_FALSE(prefs.save());
            prefs.setInt("coins", 1);
            EXPECT_FALSE(prefs.save());
            EXPECT_EQ(errorLines(capture), 1) << "a failing save is reported once, not on every save";
            EXPECT_EQ(prefs.getInt("coins", 0), 1);
        }
        // Compared after the store has closed, so a write made during closing would be noticed
        // too.
        EXPECT_EQ(readBytes(file), before);
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
    }
};

struct UnwritableCase {
    const char* name;
    std::function<fs::path(const fs::path&)> prepare;  // returns the prefs path; the folder "locked" is made read-only
};
// Named, as CorruptCase is.
void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

const UnwritableCase kUnwritableCases[] = {
    {"ParentIsARegularFile",
     [](const fs::path& dir) {
         // No folder can be created below a regular file, whoever runs the test, so this path
         // fails even for root.
         writeBytes(dir / "blocker", "a file, not a folder");
         return dir / "blocker" / "prefs.db";
     }},
    {"ReadOnlyFolder", [](const fs::path& dir) { return dir / "locked" / "prefs.db"; }},
    {"MissingFolderInsideReadOnlyFolder", [](const fs::path& dir) { return dir / "locked" / "sub" / "prefs.db"; }},
};

class PrefsUnwritableTest : public PrefsFaultTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(PrefsUnwritableTest, RunsFromMemoryAndReportsSaveFailureOnce) {
    const UnwritableCase& c = GetParam();
    // Made for each case, used or not, so that the locking step below is the same for all of them.
    fs::create_directory(dir_.path() / "locked");
    // Runs before the folder is locked, because a case may still have to create files.
    const fs::path file = c.prepare(dir_.path());
    readOnly(dir_.path() / "locked");
    if (IsSkipped()) return;

    LogCapture capture;
    Prefs prefs(file.string());
    EXPECT_FALSE(prefs.persistent());
    EXPECT_EQ(prefs.path(), file.string());
    EXPECT_EQ(errorLines(capture), 1);
    EXPECT_TRUE(errorLineWith(capture, {file.string()}).has_value());

    // Without a usable file the store still has to work as a plain in-memory one for the rest of
    // the run.
    prefs.setInt("coins", 30);
    prefs.setString("name", "Ana");
    EXPECT_EQ(prefs.getInt("coins", 0), 30);
    EXPECT_EQ(prefs.getString("name", ""), "Ana");

    capture.clear();
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(errorLines(capture), 1);
    prefs.setInt("coins", 31);
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(errorLines(capture), 1) << "the memory-only state is reported once, not on every save";
    EXPECT_EQ(prefs.getInt("coins", 0), 31);
    EXPECT_FALSE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Locations, PrefsUnwritableTest, ::testing::ValuesIn(kUnwritableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An existing store under each fault of its surroundings.
struct SurroundingCase {
    const char* name;
    // Filling the disk must happen on a small tmpfs; otherwise it would use up the real disk that
    // holds the temporary folder.
    bool needsSmallDisk;
    // Breaks the surroundings of the store at `file` (already written); returns what undoes it.
    std::function<std::function<void()>(PrefsFaultTest&, const fs::path& file)> breakIt;
};
void PrintTo(const SurroundingCase& c, std::ostream* os) { *os << c.name; }

class PrefsSurroundingTest : public PrefsFaultTest, public ::testing::WithParamInterface<SurroundingCase> {};

const SurroundingCase kSurroundingCases[] = {
    {"FullDisk", true,
     [](PrefsFaultTest&, const fs::path& file) -> std::function<void()> {
         // The undo function captures the path by value, since it runs long after this lambda has
         // returned.
         const fs::path filler = fillDisk(file.parent_path());
         return [filler] { fs::remove(filler); };
     }},
    {"WalIsAFolder", false,
     [](PrefsFaultTest&, const fs::path& file) -> std::function<void()> {
         const fs::path wal = file.string() + "-wal";
         // SQLite needs a regular file under this name and cannot open a folder in its place. The
         // database itself is intact, so it must not be taken for a damaged one.
         fs::create_directory(wal);
         return [wal] { fs::remove(wal); };
     }},
    {"ShmIsAFolder", false,
     [](PrefsFaultTest&, const fs::path& file) -> std::function<void()> {
         const fs::path shm = file.string() + "-shm";
         fs::create_directory(shm);
         return [shm] { fs::remove(shm); };
     }},
    {"WalIsADanglingLink", false,
     [](PrefsFaultTest&, const fs::path& file) -> std::function<void()> {
         const fs::path wal = file.string() + "-wal";
         const fs::path target = file.parent_path() / "elsewhere" / "target-wal";
         // The folder of the target exists and only the file is missing, so opening the link for
         // writing would create it. Without this folder the check in the undo step would prove
         // nothing.
         fs::create_directory(target.parent_path());
         fs::create_symlink(target, wal);
         return [wal, target] {
             EXPECT_FALSE(fs::exists(target)) << "nothing may be created through the link";
             fs::remove(wal);
         };
     }},
    {"ReadOnlyFolder", false,
     [](PrefsFaultTest& test, const fs::path& file) -> std::function<void()> {
         const fs::path folder = file.parent_path();
         test.readOnly(folder);
         return [folder] {
             // Undoes both ways of locking the folder: the mount is released if there was one, and
             // the owner's rights come back if modes were used.
             Mounts::get().releaseAll();
             std::error_code ec;
             fs::permissions(folder, fs::perms::owner_all, ec);
         };
     }},
    {"LockedByAnotherProcess", false,
     [](PrefsFaultTest&, const fs::path& file) -> std::function<void()> {
         // std::function requires something copyable and RawDb is not, so the connection is held
         // through a shared pointer that keeps it open until the undo step.
         auto other = std::make_shared<RawDb>(file);
         // Set before the transaction begins, so that the connection takes its locks in exclusive
         // mode and shuts out readers too. An ordinary write lock in WAL mode would still let them
         // in.
         other->exec("PRAGMA locking_mode=EXCLUSIVE");
         other->exec("BEGIN EXCLUSIVE");
         return [other]() mutable {
             other->exec("COMMIT");
             // In exclusive mode the lock outlives the commit; closing the connection is what
             // gives it up.
             other.reset();
         };
     }},
};

// Each case follows the same order: write a store, remember its bytes, break the surroundings,
// check, repair, and open again. The last part shows that the fault left no lasting mark on the
// file.
TEST_P(PrefsSurroundingTest, LeavesTheFileKeepsItsValuesAndSavesAgainOnceFixed) {
    const SurroundingCase& c = GetParam();
    // The faults are applied to a subfolder, so the temporary folder above it stays usable.
    fs::path folder = dir_.path() / "store";
    if (c.needsSmallDisk) {
        smallDisk(folder);
        if (IsSkipped()) return;
    } else {
        fs::create_directory(folder);
    }
    const fs::path file = folder / "prefs.db";
    writeStore(file);
    if (HasFatalFailure()) return;
    const std::string before = readBytes(file);

    std::function<void()> undo = c.breakIt(*this, file);
    if (IsSkipped()) return;
    expectKeptAndSavingOff(file, before);
    undo();

    LogCapture capture;
    // A new store is opened because saving was switched off when the earlier one was opened during
    // the fault.
    Prefs prefs(file.string());
    EXPECT_TRUE(prefs.persistent());
    EXPECT_EQ(errorLines(capture), 0);
    EXPECT_EQ(prefs.getInt("coins", 0), 77);
    prefs.setInt("coins", 78);
    EXPECT_TRUE(prefs.save());
}

INSTANTIATE_TEST_SUITE_P(Faults, PrefsSurroundingTest, ::testing::ValuesIn(kSurroundingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the disk fills up after a good open, so the store stays persistent and keeps retrying. A
// fault that is already there at opening switches saving off instead.
TEST_F(PrefsFaultTest, DiskFullAfterOpeningKeepsChangesAndReportsOnceUntilSpaceReturns) {
    const fs::path folder = dir_.path() / "store";
    smallDisk(folder);
    if (IsSkipped()) return;
    const fs::path file = folder / "prefs.db";

    LogCapture capture;
    Prefs prefs(file.string());
    prefs.setInt("coins", 5);
    ASSERT_TRUE(prefs.save());
    const fs::path filler = fillDisk(folder);

    // 64 KiB cannot fit into the free space of existing pages, so the save must ask the full disk
    // for more.
    prefs.setString("journal", std::string(64 * 1024, 'j'));  // needs new pages
    prefs.setInt("coins", 6);
    EXPECT_FALSE(prefs.save());
    EXPECT_FALSE(prefs.save());
    prefs.setInt("coins", 7);
    EXPECT_FALSE(prefs.save());
    // Three failed saves in a row, with a further change between them, give a single line.
    EXPECT_EQ(errorLines(capture), 1);
    EXPECT_TRUE(errorLineWith(capture, {file.string()}).has_value());
    EXPECT_TRUE(prefs.persistent());

    fs::remove(filler);
    // Writes everything that piled up during the failures, with coins at its latest value, 7. This
    // success also ends the run of failures, so the next failure counts as new.
    EXPECT_TRUE(prefs.save());
    prefs.setInt("coins", 8);
    fillDisk(folder);
    capture.clear();
    prefs.setString("journal", std::string(64 * 1024, 'k'));
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(errorLines(capture), 1) << "a new run of failures after a good save is reported again";
    // fillDisk uses the same file name each time, so the second filler can be removed by name.
    fs::remove(folder / "filler");
    EXPECT_TRUE(prefs.save());

    Prefs reopened(file.string());
    // Both values were set during the second shortage, or just before it, and reached the disk
    // only with the last save.
    EXPECT_EQ(reopened.getInt("coins", 0), 8);
    EXPECT_EQ(reopened.getString("journal", ""), std::string(64 * 1024, 'k'));
}

TEST_F(PrefsFaultTest, ReadOnlyFolderKeepsTheSavedFileUntouched) {
    const fs::path locked = dir_.path() / "locked";
    const fs::path file = locked / "prefs.db";
    {
        Prefs prefs(file.string());
        prefs.setInt("coins", 77);
        ASSERT_TRUE(prefs.save());
    }
    const std::string before = readBytes(file);
    readOnly(locked);
    if (IsSkipped()) return;
    {
        LogCapture capture;
        Prefs prefs(file.string());
        EXPECT_FALSE(prefs.persistent());
        EXPECT_EQ(prefs.getInt("coins", 0), 77) << "what was read stays readable";
        EXPECT_EQ(errorLines(capture), 1);
        prefs.setInt("coins", 0);
        EXPECT_FALSE(prefs.save());
    }
    // Both kinds of lock are lifted, whichever was used, so that the final open meets an ordinary
    // folder.
    Mounts::get().releaseAll();
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(readBytes(file), before);
    // The 0 set while the folder was locked existed only in memory; the saved 77 is still what a
    // new store reads.
    EXPECT_EQ(Prefs(file.string()).getInt("coins", 0), 77);
}

// --- Batches ------------------------------------------------------------------------------------------------

TEST_F(PrefsTest, BatchWritesItsSavesAsOneTransactionAtItsEnd) {
    Prefs prefs(dbPath());
    prefs.setInt("before", 1);
    ASSERT_TRUE(prefs.save());
    // A second connection sees committed data only, so it can tell what the batch has really
    // written while Prefs already returns the new values.
    RawDb other(dbPath());
    auto onDisk = [&](const char* key) {
        // The coalesce supplies 'none' for a key without a row, because text() would report an
        // empty result as a test failure.
        return other.text(std::string("SELECT coalesce((SELECT int_value FROM prefs WHERE key = '") + key +
                          "'), 'none')");
    };
    {
        engine::PrefsBatch outer(prefs);
        prefs.setInt("level", 2);
        // Inside a batch a save succeeds without writing; it only marks the changes for the end of
        // the batch.
        EXPECT_TRUE(prefs.save());
        {
            engine::PrefsBatch inner(prefs);
            prefs.setInt("money", 300);
            EXPECT_TRUE(prefs.save());
            // Committing an inner batch succeeds but writes nothing yet, as the checks below
            // confirm before the outer one ends. The outer batch has no explicit commit, so
            // leaving its block does the writing.
            EXPECT_TRUE(inner.commit());
        }
        prefs.setInt("played", 1);
        EXPECT_TRUE(prefs.save());
        EXPECT_EQ(onDisk("level"), "none") << "nothing reaches the disk before the outermost batch ends";
        EXPECT_EQ(onDisk("money"), "none");
        EXPECT_EQ(prefs.getInt("money", 0), 300) << "reads see the batch's values at once";
    }
    EXPECT_EQ(onDisk("level"), "2");
    EXPECT_EQ(onDisk("money"), "300");
    EXPECT_EQ(onDisk("played"), "1");

    {
        engine::PrefsBatch unsaved(prefs);
        prefs.setInt("unsaved", 1);  // set but never saved: the batch does not save it either
    }
    EXPECT_EQ(onDisk("unsaved"), "none");

    other.exec("BEGIN IMMEDIATE");  // a failing commit leaves every change of the batch pending
    {
        engine::PrefsBatch batch(prefs);
        prefs.setInt("level", 3);
        prefs.save();
        // The lock from the other connection is still held, so the write fails here and is
        // reported through the result. The lock is released only after the batch has ended.
        EXPECT_FALSE(batch.commit());
    }
    other.exec("ROLLBACK");
    // This plain save picks up the level from the failed batch and also the value that the earlier
    // batch left unsaved, since both were still pending.
    EXPECT_TRUE(prefs.save());
    EXPECT_EQ(onDisk("level"), "3");
    EXPECT_EQ(onDisk("unsaved"), "1");
}

// --- Default location -------------------------------------------------------------------------------------

class EnvGuard {
  public:
    // Remembers whether the variable was set at all. An unset one stays nullopt, so the destructor
    // removes it again instead of leaving it set to an empty string.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    ~EnvGuard() { set(saved_); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    // Serves both the test cases and the restore, with nullopt meaning that the variable is
    // removed.
    void set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(PrefsDefaultPath, FollowsXdgThenHomeThenWorkingFolder) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;
    };
    // An absolute XDG folder wins even without a home. An empty or relative one counts as unset
    // and falls through to the home folder, and an empty home falls through to the working folder,
    // where the file name carries the prefix because there is no folder of its own.
    const Case cases[] = {
        {"/data/xdg", "/home/ana", "/data/xdg/undead-trail/prefs.db"},
        {std::nullopt, "/home/ana", "/home/ana/.local/share/undead-trail/prefs.db"},
        {"", "/home/ana", "/home/ana/.local/share/undead-trail/prefs.db"},
        {"relative/xdg", "/home/ana", "/home/ana/.local/share/undead-trail/prefs.db"},
        {"/data/xdg", std::nullopt, "/data/xdg/undead-trail/prefs.db"},
        {std::nullopt, std::nullopt, "./undead-trail-prefs.db"},
        {std::nullopt, "", "./undead-trail-prefs.db"},
    };
    // The guards change the environment of the whole process and put it back when the test leaves,
    // even after a failed expectation.
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE("XDG_DATA_HOME=" + c.xdg.value_or("<unset>") + " HOME=" + c.home.value_or("<unset>"));
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(Prefs::defaultPath(), c.expected);
    }
}

}  // namespace
