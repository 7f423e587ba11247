#include "cli/file_jobs.h"

#include <algorithm>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace kestrune {

// A task under way. The worker sets what it finds and the run's thread the answer to a write,
// each under the mutex.
struct file_jobs::job {
    file_task task;
    std::size_t index = 0;
    bool claimed = false;                     // the file is claimed, or known to be another's
    std::optional<std::filesystem::path> same_as;
    const file_report* write_request = nullptr;  // the report so far of a file waiting to write
    std::optional<bool> write_answer;
    bool done = false;
    file_result result;
};

std::size_t default_jobs()
{
    std::size_t cores = std::thread::hardware_concurrency();
#if defined(__linux__)
    // The cores this process may run on, which a container or taskset may limit.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = static_cast<std::size_t>(CPU_COUNT(&allowed));
    }
#endif
    return std::clamp<std::size_t>(cores, 1, 8);
}

std::optional<bool> tell_not_a_file(reporter& sink, run_totals& totals, const found_file& file)
{
    // A link to a folder is not followed, as find and ripgrep don't without -L: it is said so.
    if (file.link_to_folder) {
        sink.folder_link(file.path);
        return true;
    }
    if (file.unread_folder) {
        ++totals.unread_folders;
        return sink.unread_folder(file.path, file.error);
    }
    return std::nullopt;
}

bool tell_result(reporter& sink, run_totals& totals, const std::filesystem::path& path, const file_result& result)
{
    if (result.same_as) {
        ++totals.done;
        return sink.same_file(path, *result.same_as);
    }
    totals.count(result.report.result);
    return sink.end_file(result.report);
}

file_jobs::file_jobs(std::size_t jobs, reporter& sink, run_totals& totals, work_function work,
                     std::function<std::optional<std::filesystem::path>(const file_id&, const std::filesystem::path&)> claim)
    : jobs_(std::max<std::size_t>(jobs, 1)), sink_(sink), totals_(totals), work_(std::move(work)), claim_(std::move(claim))
{
    workers_.reserve(jobs_);
    for (std::size_t i = 0; i < jobs_; ++i) {
        workers_.emplace_back([this] { work_loop(); });
    }
}

file_jobs::~file_jobs()
{
    {
        const std::lock_guard lock(mutex_);
        // What no worker has begun is not begun; a file waiting for its turn to write is not
        // written, since its turn will not come.
        queued_.clear();
        lost_ = lost_ || !under_way_.empty();
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_) {
        worker.join();
    }
}

void file_jobs::work_loop()
{
    while (true) {
        std::shared_ptr<job> taken;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
            if (queued_.empty()) {
                return;
            }
            taken = std::move(queued_.front());
            queued_.pop_front();
        }
        job& current = *taken;
        // The tasks claim their files one after another, in the order given, so that the first of
        // two paths to one file handles it, as in a run of one job. Only the task whose turn it is
        // touches the run's record of files, so that the rule is applied without the lock.
        file_turns turns;
        turns.claim = [&](const std::optional<file_id>& id) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return claim_turn_ == current.index; });
            lock.unlock();
            std::optional<std::filesystem::path> first = id ? claim_(*id, current.task.file.path) : std::nullopt;
            lock.lock();
            ++claim_turn_;
            current.claimed = true;
            current.same_as = first;
            changed_.notify_all();
            return first;
        };
        turns.approach = [&](std::size_t files) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return passed_ + files > current.index || lost_; });
        };
        turns.writing = [&] {
            const std::lock_guard lock(mutex_);
            passed_ = current.index + 1;
            changed_.notify_all();
        };
        turns.before_write = [&](const file_report& so_far) {
            std::unique_lock lock(mutex_);
            current.write_request = &so_far;
            changed_.notify_all();
            changed_.wait(lock, [&] { return current.write_answer.has_value() || lost_; });
            current.write_request = nullptr;
            return current.write_answer.value_or(false);
        };
        file_result result = work_(current.task, turns);
        if (!current.claimed) {
            turns.claim(std::nullopt);
        }
        const std::lock_guard lock(mutex_);
        current.task.file.folder.reset();  // a file waiting to be told holds no folder open
        current.result = std::move(result);
        current.done = true;
        changed_.notify_all();
    }
}

bool file_jobs::add(file_task task)
{
    // A file that takes long to handle holds back the telling of those after it, not their
    // handling: up to `ahead` files a job may be handed over before it is told. Those done hold
    // only their report; no more than `jobs` are handled at once.
    while (under_way_.size() >= jobs_ * ahead) {
        if (!tell_first()) {
            return false;
        }
    }
    auto added = std::make_shared<job>();
    added->task = std::move(task);
    added->index = next_index_++;
    under_way_.push_back(added);
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(std::move(added));
    }
    changed_.notify_all();
    return true;
}

bool file_jobs::finish()
{
    while (!under_way_.empty()) {
        if (!tell_first()) {
            return false;
        }
    }
    return true;
}

bool file_jobs::tell_first()
{
    const std::shared_ptr<job> first = under_way_.front();
    under_way_.pop_front();
    const found_file& file = first->task.file;
    std::optional<bool> delivered = tell_not_a_file(sink_, totals_, file);
    if (!delivered) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return first->claimed; });
        // A file handled already is told as soon as it is known; any other is begun, its write
        // answered when it asks, and told once done.
        file_result result{first->same_as, {}};
        if (!result.same_as) {
            lock.unlock();
            totals_.found = first->task.found;
            sink_.begin_file(file.path, first->task.named, totals_);
            lock.lock();
            while (true) {
                changed_.wait(lock, [&] { return first->done || (first->write_request != nullptr && !first->write_answer); });
                if (first->done) {
                    break;
                }
                const file_report so_far = *first->write_request;
                lock.unlock();
                const bool written_out = sink_.before_write(so_far);
                lock.lock();
                first->write_answer = written_out;
                changed_.notify_all();
            }
            result.report = first->result.report;
        }
        lock.unlock();
        delivered = tell_result(sink_, totals_, file.path, result);
    }
    const std::lock_guard lock(mutex_);
    passed_ = first->index + 1;
    lost_ = lost_ || !*delivered;
    changed_.notify_all();
    return *delivered;
}

}  // namespace kestrune
