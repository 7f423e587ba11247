#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace kestrune {
namespace {

// The edit distance between `a` and `b`, a swap of two neighbours counting as one edit.
std::size_t edit_distance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    std::iota(d[0].begin(), d[0].end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// Every spelling of every option but "--", which ends them.
std::vector<std::string_view> spellings()
{
    std::vector<std::string_view> all;
    for (const auto& entry : options) {
        if (entry.id != option_id::end) {
            all.push_back(entry.name);
            if (!entry.alias.empty()) {
                all.push_back(entry.alias);
            }
        }
    }
    return all;
}

// Whether `typed` joins short options, as other tools allow ("-rc"): '-', then two letters or more,
// the first of them a short option's.
bool short_options_together(const std::filesystem::path& typed)
{
    const auto& text = typed.native();
    const auto letter = [](auto c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.size() < 3 || text[0] != '-' || !std::all_of(text.begin() + 1, text.end(), letter)) {
        return false;
    }
    return std::any_of(options.begin(), options.end(), [&](const option_entry& entry) {
        return entry.alias.size() == 2 && static_cast<char>(text[1]) == entry.alias[1];
    });
}

// The one known option that `typed` is close to: the same but for case, within two edits, the
// start of one long option, or --version for -v and -V. Empty when none is, or when two are equally close.
std::string_view near_option(const std::filesystem::path& typed)
{
    // Options are ASCII; an argument that is not gets no suggestion. Short arguments are compared
    // whole, so that "-v" is not taken for "-h" or "-r".
    std::string text;
    for (const auto c : typed.native()) {
        if (c < 0x20 || c > 0x7e || text.size() > 32) {
            return {};
        }
        text.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    // Other tools' short spelling of --version, which is the one short option a user tries first.
    if (text == "-v") {
        return "--version";
    }
    constexpr std::size_t none = 3;
    std::size_t best = none;
    std::string_view found;
    bool tied = false;
    for (const auto option : spellings()) {
        std::size_t distance = edit_distance(text, option);
        if (text.size() >= 4 && option.size() > text.size() && option.substr(0, text.size()) == text) {
            distance = std::min<std::size_t>(distance, 1);
        }
        if (distance > option.size() / 3 || distance >= none) {
            continue;
        }
        if (distance < best) {
            best = distance;
            found = option;
            tied = false;
        } else if (distance == best) {
            tied = true;
        }
    }
    return tied ? std::string_view{} : found;
}

// Where the number begins in `text` when it is -j or --jobs with its number joined ("-j4",
// "--jobs=4"); 0 when it is not.
template <typename Char>
std::size_t joined_jobs(const std::basic_string<Char>& text)
{
    constexpr std::array<std::string_view, 2> starts{"-j", "--jobs="};
    const auto found = std::find_if(starts.begin(), starts.end(), [&](std::string_view start) {
        return text.size() > start.size() && std::equal(start.begin(), start.end(), text.begin());
    });
    return found == starts.end() ? 0 : found->size();
}

// The first refusal of the command line is kept: later ones are not told.
void refuse_jobs(command_line& command)
{
    if (command.what != request::unknown_option && command.what != request::both_modes) {
        command.what = request::bad_jobs;
    }
}

// Reads the number of jobs from `digits`: 1 to max_jobs in decimal, nothing else.
template <typename Char>
void take_jobs(command_line& command, std::basic_string_view<Char> digits)
{
    std::size_t jobs = 0;
    for (const Char c : digits) {
        if (c < '0' || c > '9' || jobs > max_jobs) {
            jobs = 0;
            break;
        }
        jobs = jobs * 10 + static_cast<std::size_t>(c - '0');
    }
    if (digits.empty() || jobs == 0 || jobs > max_jobs) {
        refuse_jobs(command);
        return;
    }
    command.jobs = jobs;
}

}  // namespace

std::string options_help()
{
    constexpr std::size_t words_at = 19;
    std::string text;
    for (const auto& entry : options) {
        std::string line = "  ";
        if (!entry.alias.empty()) {
            line.append(entry.alias).append(", ");
        }
        line.append(entry.name);
        if (!entry.value.empty()) {
            line.append(" ").append(entry.value);
        }
        line.resize(words_at, ' ');
        std::string_view words = entry.help;
        for (auto newline = words.find('\n'); newline != std::string_view::npos; newline = words.find('\n')) {
            line.append(words.substr(0, newline)).append("\n").append(words_at, ' ');
            words.remove_prefix(newline + 1);
        }
        text.append(line).append(words).append("\n");
    }
    return text;
}

std::string synopsis()
{
    std::string files = "       kestrune";
    std::string texts = "       kestrune";
    std::string_view mode_before = " [";
    std::string_view text_before = " ";
    for (const auto& entry : options) {
        if (entry.role == option_role::mode) {
            files.append(mode_before).append(entry.name);
            mode_before = " | ";
        }
    }
    files.append("]");
    for (const auto& entry : options) {
        if (entry.role == option_role::switch_) {
            files.append(" [").append(entry.alias.empty() ? entry.name : entry.alias);
            if (!entry.value.empty()) {
                files.append(" ").append(entry.value);
            }
            files.append("]");
        }
        for (const auto spelling : {entry.alias, entry.name}) {
            if (entry.role == option_role::text && !spelling.empty()) {
                texts.append(text_before).append(spelling);
                text_before = " | ";
            }
        }
    }
    return files.append(" <file or folder>...\n").append(texts).append("\n");
}

command_line parse_command_line(std::span<const std::filesystem::path> arguments)
{
    command_line command;
    std::optional<mode> chosen;
    bool options_ended = false;
    bool any_option = false;
    bool jobs_next = false;  // the argument is the number after -j or --jobs
    for (const auto& argument : arguments) {
        // Compared character by character with the native string (UTF-16 on Windows), so that
        // "--help/" or "-h\" are no options.
        const auto& text = argument.native();
        const auto is = [&](std::string_view option) {
            return !option.empty() && std::equal(text.begin(), text.end(), option.begin(), option.end());
        };
        if (jobs_next) {
            jobs_next = false;
            take_jobs(command, std::basic_string_view<std::filesystem::path::value_type>(text));
            continue;
        }
        if (const std::size_t number = options_ended ? 0 : joined_jobs(text); number != 0) {
            take_jobs(command, std::basic_string_view<std::filesystem::path::value_type>(text).substr(number));
            continue;
        }
        if (!options_ended) {
            any_option = any_option || (!text.empty() && text[0] == '-');
            const auto found = std::find_if(options.begin(), options.end(),
                                            [&](const option_entry& o) { return is(o.name) || is(o.alias); });
            switch (found != options.end() ? found->id : option_id::none) {
            case option_id::end:
                options_ended = true;
                continue;
            case option_id::help:
                return {request::help, mode::patch, false, {}, {}, {}};
            case option_id::version:
                return {request::version, mode::patch, false, {}, {}, {}};
            case option_id::recursive:
                command.recursive = true;
                continue;
            case option_id::json:
                command.json = true;
                continue;
            case option_id::jobs:
                jobs_next = true;
                continue;
            case option_id::check:
            case option_id::restore: {
                const mode named = found->id == option_id::check ? mode::check : mode::restore;
                if (chosen && *chosen != named && command.what != request::unknown_option &&
                    command.what != request::bad_jobs) {
                    command.what = request::both_modes;
                }
                chosen = named;
                continue;
            }
            case option_id::none:
                break;
            }
            // A mistyped option must never be taken for a file: with -r it would patch a folder.
            if (!text.empty() && text[0] == '-') {
                if (command.what != request::unknown_option && command.what != request::bad_jobs) {
                    command.what = request::unknown_option;
                    command.unknown = argument;
                    command.near = near_option(argument);
                    command.short_options_together = short_options_together(argument);
                }
                continue;
            }
        }
        command.files.push_back(argument);
    }
    if (jobs_next) {
        refuse_jobs(command);  // -j with nothing after it
    }
    command.how = chosen.value_or(mode::patch);
    if (command.what == request::usage) {
        command.what = !command.files.empty() ? request::files : any_option ? request::no_files : request::usage;
    }
    return command;
}

}  // namespace kestrune
