// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace drevolk {

class JobLog;

// Each kind of write the store makes to the disk; a job's end makes three in turn.
enum class StoreWrite { Job, EndMark, EndLine, EndRemove, Checkpoint };

// A job as the line on disk holds it. `stage` is the window's own number for where the job was;
// its files are known once its page has named them.
struct KeptJob {
    std::int64_t id = 0;
    std::string address;
    int stage = 0;
    std::string flvPath;
    std::string title;
};

// The line of jobs, kept in an SQLite database in write-ahead mode beside the job log, so that
// every job outlives the program that took it, whatever ends the program. It has one owner (the
// window holds it locked); each change is one transaction, on the disk when the call returns.
// A job leaves it only by its end, which is one step with its line in the job log: a crash at
// any point leaves the job either logged or kept, never both and never neither.
class LineStore : public QObject {
    Q_OBJECT
public:
    // The version of the tables this program writes; a store of a later version is not touched.
    static constexpr int Version = 1;

    // Opens the store at `path`, making it (and its folder) when missing. When it cannot be
    // opened, the line is kept in memory only, and `problem` says why.
    LineStore(const std::string& path, JobLog& log, QObject* parent = nullptr);
    ~LineStore() override;

    // $XDG_STATE_HOME/drevolk/line.db, beside the job log.
    static std::string defaultPath();

    // Why the line is not kept on disk; empty when it is.
    const std::string& problem() const { return problem_; }

    // The kept jobs: first the one that ran, then the others in the order they came. Any job the
    // last run was ending gets its line in the log first (unless the log has it) and leaves.
    std::vector<KeptJob> takeUp();

    // Keeps a new job at `stage`; its id (never used again), or nothing when it was not kept.
    std::optional<std::int64_t> add(const std::string& address, int stage);
    bool setStage(std::int64_t id, int stage);
    // The job's files are named: kept with the stage it moves to, in one step.
    bool setFiles(std::int64_t id, int stage, const std::string& flvPath, const std::string& title);
    // The job ends with this line of the job log: marked as ending with it, then the line is
    // written, then the job leaves. False when the log could not be written: the job stays marked,
    // and the next start writes its line.
    bool end(std::int64_t id, const std::string& logLine);

    // Moves what the write-ahead log holds into the database; done by itself when idle.
    void checkpoint();

    // Asked before each write to the disk, the store's and the job log's alike, with what it is.
    // Once it answers false, nothing more is written and the store is let go, as if its program
    // had died there.
    void setWriteGate(std::function<bool(StoreWrite)> gate) { gate_ = std::move(gate); }

private:
    bool open(const std::string& path);
    bool mayWrite(StoreWrite what);
    // Runs one statement as one transaction, ?1, ?2, ... bound to the values in turn.
    using Value = std::variant<std::int64_t, std::string_view>;
    bool run(StoreWrite what, const char* sql, std::initializer_list<Value> values);
    void wroteNow();

    JobLog& log_;
    sqlite3* db_ = nullptr;
    std::string problem_;
    std::function<bool(StoreWrite)> gate_;
    QTimer idle_;
};

} // namespace drevolk
