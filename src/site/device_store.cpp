/*
 * Keeps the devices in an SQLite table and turns its rows into DeviceState values. A device gets
 * its row in admit, is linked and given a loadout by save, and loses only its linked flag in
 * unlink. All calls share one connection, so the public ones hold m_lock while they use it.
 * Statement and Transaction own what they open: when an error is thrown midway, the statements are
 * finalized and the open transaction is rolled back.
 */
#include "site/device_store.hpp"

#include "site/key_hash.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace mipo::site {

namespace {

// Runs at every open, hence IF NOT EXISTS. The loadout columns may be null because a device is
// admitted, with only its key hash, before its first save.
constexpr char schema[] = R"(
CREATE TABLE IF NOT EXISTS devices (
    id TEXT PRIMARY KEY,
    key_hash BLOB NOT NULL,
    linked INTEGER NOT NULL DEFAULT 0,
    hue REAL,
    size REAL,
    form TEXT,
    pet_name TEXT,
    updated_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS devices_linked ON devices (linked);
)";

// One prepared statement, finalized however the call ends.
class Statement {
public:
    Statement(sqlite3* db, char const* sql)
    {
        // On an error SQLite leaves the statement null, so nothing leaks although the destructor
        // does not run after a throwing constructor.
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;

    Statement& text(int index, std::string_view value)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before step runs.
        // Parameters count from 1, while the columns read below count from 0.
        sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& blob(int index, KeyHash const& value)
    {
        sqlite3_bind_blob(m_statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& real(int index, double value)
    {
        sqlite3_bind_double(m_statement, index, value);
        return *this;
    }
    Statement& integer(int index, std::int64_t value)
    {
        sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    Statement& optional_text(int index, std::optional<std::string> const& value)
    {
        if (value)
            return text(index, *value);
        sqlite3_bind_null(m_statement, index);
        return *this;
    }

    // True while there is a row to read; throws on an error.
    bool step()
    {
        int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(sqlite3_db_handle(m_statement)));
    }

    // Ask this before reading a nullable number: SQLite reads a null as 0, which cannot be told
    // from a stored 0.
    bool is_null(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string text(int column) const
    {
        auto const* data = reinterpret_cast<char const*>(sqlite3_column_text(m_statement, column));
        // The byte count is asked for after the text pointer, because fetching the text may
        // convert the value and change its length.
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))) : "";
    }
    std::optional<KeyHash> hash(int column) const
    {
        // A blob of another length gives none, which keeps the copy below from reading past a
        // short one; admit then answers wrong_key.
        if (sqlite3_column_bytes(m_statement, column) != static_cast<int>(KeyHash {}.size()))
            return std::nullopt;
        KeyHash hash {};
        auto const* data = static_cast<unsigned char const*>(sqlite3_column_blob(m_statement, column));
        std::copy_n(data, hash.size(), hash.begin());
        return hash;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

void execute(sqlite3* db, char const* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is copied before SQLite's buffer is freed.
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("database: " + text);
    }
}

// Rolls back whatever the transaction did unless it was committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db)
        : m_db(db)
    {
        // IMMEDIATE takes the write lock at the start, so what the transaction reads cannot be
        // changed by another connection before it writes.
        execute(db, "BEGIN IMMEDIATE");
    }
    ~Transaction()
    {
        // The result is ignored because a destructor must not throw.
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(Transaction const&) = delete;
    Transaction& operator=(Transaction const&) = delete;
    void commit()
    {
        execute(m_db, "COMMIT");
        // Set only after COMMIT succeeds, so a failed commit is still rolled back.
        m_done = true;
    }

private:
    sqlite3* m_db;
    bool m_done = false;
};

// The order is fixed by state_from, which reads these columns by position; change both together.
constexpr char state_columns[] = "linked, hue, size, form, pet_name, updated_at";

// first is the column where the state begins: 0 in read_state, but 1 in linked_devices, where the
// id comes first and updated_at is therefore column 6.
DeviceState state_from(Statement const& row, int first)
{
    DeviceState state;
    state.linked = row.integer(first) != 0;
    // The three values count only together; if one is null, the device has no loadout.
    if (!row.is_null(first + 1) && !row.is_null(first + 2) && !row.is_null(first + 3))
        state.loadout
            = Loadout { .hue = row.real(first + 1), .size = row.real(first + 2), .form = row.text(first + 3) };
    if (!row.is_null(first + 4))
        state.pet_name = row.text(first + 4);
    state.updated_at = row.integer(first + 5);
    return state;
}

std::int64_t wall_clock_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}

DeviceStore::DeviceStore(std::filesystem::path const& file, std::size_t max_devices)
    : m_max_devices(max_devices)
{
    // NOMUTEX turns off SQLite's own locking of the connection, so m_lock alone keeps two threads
    // from using it at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // A failed open can still hand back a handle, which has to be closed. Its message belongs
        // to the handle and is copied first.
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    try {
        // Another copy of the service on the same file waits for the lock instead of failing.
        sqlite3_busy_timeout(m_db, 2000);
        execute(m_db, "PRAGMA journal_mode = WAL");
        // With the write-ahead log this still never corrupts the file; a power cut may only lose
        // the last saves, and a save no longer waits for the disk.
        execute(m_db, "PRAGMA synchronous = NORMAL");
        execute(m_db, schema);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the handle is closed here.
        sqlite3_close(m_db);
        throw;
    }
}

DeviceStore::~DeviceStore() { sqlite3_close(m_db); }

Admission DeviceStore::admit(std::string_view id, std::string_view key)
{
    // Hashing needs no shared state and is done before the lock is taken.
    auto hash = hash_device_key(key);
    std::lock_guard guard(m_lock);
    Statement find(m_db, "SELECT key_hash FROM devices WHERE id = ?");
    // A known id is decided by its key alone, so a full store still admits the devices it holds.
    if (find.text(1, id).step()) {
        auto stored = find.hash(0);
        return stored && same_key_hash(*stored, hash) ? Admission::granted : Admission::wrong_key;
    }
    // Counting and adding in one transaction keeps a second copy of the service on the same file
    // from slipping past the limit in between.
    Transaction transaction(m_db);
    Statement count(m_db, "SELECT count(*) FROM devices");
    count.step();
    // Returning here leaves the transaction uncommitted, and its destructor rolls it back.
    if (static_cast<std::size_t>(count.integer(0)) >= m_max_devices)
        return Admission::full;
    Statement insert(m_db, "INSERT INTO devices (id, key_hash) VALUES (?, ?)");
    insert.text(1, id).blob(2, hash).step();
    transaction.commit();
    return Admission::granted;
}

DeviceState DeviceStore::state(std::string_view id)
{
    std::lock_guard guard(m_lock);
    return read_state(id);
}

// Takes no lock: save calls it with m_lock held, and locking a std::mutex twice in one thread is
// undefined. An unknown id gives the default state, which is not linked.
DeviceState DeviceStore::read_state(std::string_view id)
{
    Statement find(m_db, (std::string("SELECT ") + state_columns + " FROM devices WHERE id = ?").c_str());
    return find.text(1, id).step() ? state_from(find, 0) : DeviceState {};
}

DeviceState DeviceStore::save(std::string_view id, LoadoutChange const& change)
{
    std::lock_guard guard(m_lock);
    Transaction transaction(m_db);
    // Versions rise even when the clock stands still or goes back: after version 5000, a clock at
    // 4000 gives 5001 and a clock at 9000 gives 9000.
    auto version = std::max(read_state(id).updated_at + 1, wall_clock_ms());
    Statement update(
        m_db, "UPDATE devices SET linked = 1, hue = ?, size = ?, form = ?, pet_name = ?, updated_at = ? WHERE id = ?");
    // Without a row for the id this updates nothing, so the device must have been admitted first,
    // as put_loadout does.
    update.real(1, change.loadout.hue)
        .real(2, change.loadout.size)
        .text(3, change.loadout.form)
        .optional_text(4, change.pet_name)
        .integer(5, version)
        .text(6, id)
        .step();
    // Read before the commit, so the answer is this save's state and not a later one's.
    auto state = read_state(id);
    transaction.commit();
    return state;
}

bool DeviceStore::unlink(std::string_view id)
{
    std::lock_guard guard(m_lock);
    // The loadout, name and version stay in the row, which lets the next save count on from the
    // old version.
    Statement update(m_db, "UPDATE devices SET linked = 0 WHERE id = ?");
    update.text(1, id).step();
    // SQLite counts the rows matched, even if linked was 0 already. The lock ensures the count
    // belongs to this statement.
    return sqlite3_changes(m_db) > 0;
}

std::vector<LinkedDevice> DeviceStore::linked_devices(std::size_t limit)
{
    std::lock_guard guard(m_lock);
    Statement list(m_db,
        (std::string("SELECT id, ") + state_columns + " FROM devices WHERE linked = 1 ORDER BY id LIMIT ?").c_str());
    list.integer(1, static_cast<std::int64_t>(limit));
    std::vector<LinkedDevice> devices;
    while (list.step())
        devices.push_back({ .id = list.text(0), .state = state_from(list, 1) });
    return devices;
}

}
