// Files handled side by side, for -j: each on a worker thread, up to a number of them at once,
// while the run's thread tells the reporter about them one by one, in the order they were given,
// with the calls and totals a run of one job makes. A file's write waits for its turn: until every
// earlier file has been told and its own lines before the write are out.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/report.h"
#include "engine/reporter.h"
#include "files/walk.h"

namespace kestrune {

// One entry given or found, as the run hands it over.
struct file_task {
    found_file file;
    bool named = false;   // its path heads its lines
    bool walked = false;  // a walk found it
    std::size_t found = 0;  // the files known of when it was reached, as begin_file is told
};

// What handling a file came to: passed over as handled already by the path `same_as`, or `report`.
struct file_result {
    std::optional<std::filesystem::path> same_as;
    file_report report;
};

// A worker's turns among the other files'. `claim(id)` must be called once the file is open, or
// once it is known not to open (with nothing): it says whether another task holds the file
// already, and by which path, the tasks claiming in the order given. `approach(n)` returns once
// fewer than n files before it are still to be written, and `writing()` tells that its own write
// begins (engine.h's file_ops). `before_write(so_far)` asks for the file's turn to write: false
// when its lines could not be delivered, and the file must not be written.
struct file_turns {
    std::function<std::optional<std::filesystem::path>(const std::optional<file_id>& id)> claim;
    std::function<void(std::size_t files)> approach;
    std::function<void()> writing;
    std::function<bool(const file_report& so_far)> before_write;
};
// How a worker handles one file.
using work_function = std::function<file_result(const file_task&, const file_turns&)>;

// The jobs -j gives by default: as many as the cores this process may run on, at most 8.
std::size_t default_jobs();

// Tells `sink` about an entry that is no file to open, as a run of one job or many does: a link
// to a folder, passed over, or a folder a walk could not read, counted in `totals`. Nothing for a
// file; else false once standard output is lost.
std::optional<bool> tell_not_a_file(reporter& sink, run_totals& totals, const found_file& file);

// Counts how the file at `path` came out and tells `sink`: handled already by another path, or
// its report. False once standard output is lost.
bool tell_result(reporter& sink, run_totals& totals, const std::filesystem::path& path, const file_result& result);

class file_jobs {
public:
    // Files handed over for each job before the earliest is told.
    static constexpr std::size_t ahead = 4;
    // The descriptors each job may hold: its file, twice while it is opened again for writing,
    // and the folders of the files handed over to it.
    static constexpr std::size_t descriptors_per_job = 2 + ahead;

    // Starts `jobs` workers that handle tasks with `work`, telling `sink` and counting in `totals`.
    // `claim(id, path)` is the run's own rule for a file reached again, called in the tasks' order.
    file_jobs(std::size_t jobs, reporter& sink, run_totals& totals, work_function work,
              std::function<std::optional<std::filesystem::path>(const file_id&, const std::filesystem::path&)> claim);
    file_jobs(const file_jobs&) = delete;
    file_jobs& operator=(const file_jobs&) = delete;
    // Finishes what is under way (a file not yet written is not written once output is lost).
    ~file_jobs();

    // Hands over the next entry; once four for each job are under way, first tells the earliest
    // of them. False once standard output is lost: nothing more is begun.
    bool add(file_task task);
    // Tells every task under way, in order; false when output was lost.
    bool finish();

private:
    struct job;
    // Tells the reporter about the earliest task under way, waiting for it as needed.
    bool tell_first();
    void work_loop();

    std::size_t jobs_;
    reporter& sink_;
    run_totals& totals_;
    work_function work_;
    std::function<std::optional<std::filesystem::path>(const file_id&, const std::filesystem::path&)> claim_;

    std::mutex mutex_;
    std::condition_variable changed_;       // a job moved on, a task was queued, or the run stops
    std::deque<std::shared_ptr<job>> under_way_;  // in the order given: the run's thread's
    std::deque<std::shared_ptr<job>> queued_;     // waiting for a worker
    std::size_t next_index_ = 0;
    std::size_t claim_turn_ = 0;            // the index of the next task to claim its file
    std::size_t passed_ = 0;                // the tasks before this index are told, or writing
    bool lost_ = false;                     // standard output is lost: no file is written now
    bool stopping_ = false;                 // the workers end once the queue is empty
    std::vector<std::thread> workers_;
};

}  // namespace kestrune
