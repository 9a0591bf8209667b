// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/line_store.h"

#include "common/job_log.h"

#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <utility>

namespace drevolk {
namespace {

// Quiet this long after a change, the write-ahead log is folded into the database.
constexpr int IdleCheckpointMs = 2000;

// Made only when the store reports user_version 0, that is, in a new file. The version is set
// inside the same transaction as the table, so a crash leaves either both or neither, and the next
// start sees 0 and tries again.
constexpr const char* Tables =
    "BEGIN;"
    "CREATE TABLE jobs("
    // Never used again once a job has left, so a step that waited knows its job is gone.
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  address BLOB NOT NULL,"
    "  stage INTEGER NOT NULL,"
    "  flv BLOB,"
    "  title BLOB,"
    // The job log's line of a job that is ending; null while it lives.
    "  ending BLOB);"
    "PRAGMA user_version = 1;"
    "COMMIT;";

// Gives an empty string when the variable is unset, so callers treat an unset variable and an
// empty one alike.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Builds the string from the byte count rather than from a terminator, so NUL bytes inside a blob
// are kept. A NULL column, such as flv and title before setFiles, comes back empty.
std::string columnBytes(sqlite3_stmt* statement, int column)
{
    const void* bytes = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
                 : std::string();
}

// A prepared statement that finalizes itself.
class Statement {
public:
    // With no database, or when preparing fails, the statement stays null. row() is then false,
    // and finalizing null does nothing, so a store that was let go reads as empty.
    Statement(sqlite3* db, const char* sql)
    {
        if (db)
            sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    // SQLITE_DONE and any error both end a reading loop here.
    bool row() { return statement_ && sqlite3_step(statement_) == SQLITE_ROW; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace

// When the file cannot be used, the half-open handle is closed before the in-memory store opens.
// problem_ keeps the first failure's reason, because the second open does not clear it.
LineStore::LineStore(const std::string& path, JobLog& log, QObject* parent)
    : QObject(parent), log_(log)
{
    idle_.setSingleShot(true);
    idle_.setInterval(IdleCheckpointMs);
    connect(&idle_, &QTimer::timeout, this, &LineStore::checkpoint);
    if (!open(path)) {
        sqlite3_close(std::exchange(db_, nullptr));
        // The window still works; what it holds is lost with it, and the status line says so.
        open(":memory:");
    }
}

LineStore::~LineStore()
{
    sqlite3_close(db_);
}

// Example: with XDG_STATE_HOME unset, or set to the relative "state", and HOME=/home/a, this gives
// /home/a/.local/state/drevolk/line.db.
std::string LineStore::defaultPath()
{
    std::string state = environment("XDG_STATE_HOME");
    // The base folder must be absolute; anything else is to be ignored.
    if (state.empty() || state.front() != '/')
        state = environment("HOME") + "/.local/state";
    return state + "/drevolk/line.db";
}

// Errors in making the folder are ignored; opening then fails and problem_ reports it. A version
// of 0 means new tables are made, a version above Version is refused, and any version from 1 to
// Version is used as it stands.
bool LineStore::open(const std::string& path)
{
    if (path != ":memory:") {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    }
    const int opened =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Held locked for the program's life: the one owner. Each commit reaches the disk before
    // the address it holds is acknowledged.
    if (opened != SQLITE_OK || sqlite3_exec(db_,
                                            "PRAGMA locking_mode = EXCLUSIVE;"
                                            "PRAGMA journal_mode = WAL;"
                                            "PRAGMA synchronous = FULL;",
                                            nullptr, nullptr, nullptr) != SQLITE_OK) {
        problem_ = "The line of jobs cannot be kept in " + path + ": " + sqlite3_errmsg(db_);
        return false;
    }
    Statement version(db_, "PRAGMA user_version");
    if (!version.row()) {
        problem_ = "The line of jobs cannot be kept in " + path + ": " + sqlite3_errmsg(db_);
        return false;
    }
    const int found = sqlite3_column_int(version.get(), 0);
    if (found > Version) {
        problem_ = "The line of jobs in " + path + " was kept by a later Drevolk";
        return false;
    }
    if (found == 0 && sqlite3_exec(db_, Tables, nullptr, nullptr, nullptr) != SQLITE_OK) {
        problem_ = "The line of jobs cannot be kept in " + path + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

// Once the gate refuses, the timer is stopped so no checkpoint follows and the handle is closed
// and nulled. Every later call then finds db_ null, writes nothing and reads no rows.
bool LineStore::mayWrite(StoreWrite what)
{
    if (!db_)
        return false;
    if (gate_ && !gate_(what)) {
        idle_.stop();
        sqlite3_close(std::exchange(db_, nullptr));
        return false;
    }
    return true;
}

// There is no explicit transaction, so SQLite's autocommit makes each statement its own
// transaction. Parameters are numbered from 1 in the order given, and strings are bound as blobs
// copied by SQLite. The idle timer is restarted even when the step failed.
bool LineStore::run(StoreWrite what, const char* sql, std::initializer_list<Value> values)
{
    if (!mayWrite(what))
        return false;
    Statement statement(db_, sql);
    if (!statement.get())
        return false;
    int index = 0;
    for (const Value& value : values) {
        ++index;
        if (const auto* number = std::get_if<std::int64_t>(&value))
            sqlite3_bind_int64(statement.get(), index, *number);
        else {
            const std::string_view bytes = std::get<std::string_view>(value);
            sqlite3_bind_blob64(statement.get(), index, bytes.data(), bytes.size(),
                                SQLITE_TRANSIENT);
        }
    }
    const bool done = sqlite3_step(statement.get()) == SQLITE_DONE;
    wroteNow();
    return done;
}

// Restarting the single-shot timer moves the checkpoint to 2000 ms after the latest write.
void LineStore::wroteNow()
{
    idle_.start();
}

// The ending rows are gathered first, and their statement is finalized at the block's end before
// any row is deleted.
std::vector<KeptJob> LineStore::takeUp()
{
    std::vector<std::pair<std::int64_t, std::string>> ending;
    {
        Statement found(db_, "SELECT id, ending FROM jobs WHERE ending IS NOT NULL ORDER BY id");
        while (found.row())
            ending.emplace_back(sqlite3_column_int64(found.get(), 0), columnBytes(found.get(), 1));
    }
    // A line the log already holds is not written again and only its job is removed. When writing
    // the line fails, the job keeps its mark and is tried at the next start. Because it is still
    // marked, it is left out of the list below.
    for (const auto& [id, line] : ending) {
        if (!log_.holds(line) && (!mayWrite(StoreWrite::EndLine) || !log_.append(line)))
            continue;
        run(StoreWrite::EndRemove, "DELETE FROM jobs WHERE id = ?1", {id});
    }
    std::vector<KeptJob> jobs;
    // "stage = 0" is 0 for started jobs, so they sort first, each group by id. Example: ids 3
    // (stage 0), 5 (stage 2) and 7 (stage 0) come back as 5, 3, 7.
    Statement kept(db_, "SELECT id, address, stage, flv, title FROM jobs WHERE ending IS NULL "
                        "ORDER BY stage = 0, id");
    while (kept.row())
        jobs.push_back(KeptJob{sqlite3_column_int64(kept.get(), 0), columnBytes(kept.get(), 1),
                               sqlite3_column_int(kept.get(), 2), columnBytes(kept.get(), 3),
                               columnBytes(kept.get(), 4)});
    return jobs;
}

std::optional<std::int64_t> LineStore::add(const std::string& address, int stage)
{
    if (!run(StoreWrite::Job, "INSERT INTO jobs(address, stage) VALUES(?1, ?2)",
             {std::string_view(address), std::int64_t{stage}}))
        return std::nullopt;
    // Read on the same connection right after the insert, so it is the new row's id.
    return sqlite3_last_insert_rowid(db_);
}

bool LineStore::setStage(std::int64_t id, int stage)
{
    return run(StoreWrite::Job, "UPDATE jobs SET stage = ?2 WHERE id = ?1",
               {id, std::int64_t{stage}});
}

bool LineStore::setFiles(std::int64_t id, int stage, const std::string& flvPath,
                         const std::string& title)
{
    return run(StoreWrite::Job, "UPDATE jobs SET stage = ?2, flv = ?3, title = ?4 WHERE id = ?1",
               {id, std::int64_t{stage}, std::string_view(flvPath), std::string_view(title)});
}

bool LineStore::end(std::int64_t id, const std::string& logLine)
{
    // Marked first: a crash after the log's write finds the mark, and the line, and only removes
    // the job; a crash before it finds the job as it was.
    run(StoreWrite::EndMark, "UPDATE jobs SET ending = ?2 WHERE id = ?1",
        {id, std::string_view(logLine)});
    // The job log is not written through run, so the gate is asked here itself.
    if (!mayWrite(StoreWrite::EndLine) || !log_.append(logLine))
        return false;
    run(StoreWrite::EndRemove, "DELETE FROM jobs WHERE id = ?1", {id});
    return true;
}

// TRUNCATE also shrinks the write-ahead file to zero bytes once it has been folded in.
void LineStore::checkpoint()
{
    if (mayWrite(StoreWrite::Checkpoint))
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

} // namespace drevolk
