/*
 * Decides when the edited project deserves a backup, writes it and thins out the old ones. The
 * frame loop drives it through tick, which compares a hash of the current text with the loaded or
 * saved text and with the last backup, and hands a new text to backUp. Old files are removed only
 * after a successful write, so a failing disk never costs an existing backup.
 */
#include "project/ProjectBackups.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "persistence/WholeFile.h"
#include "platform/Platform.h"

namespace velloran {

namespace {

constexpr std::string_view BackupPrefix = "backup-";
constexpr std::string_view BackupSuffix = ".json";

// These hashes live only in memory and are compared within one run, which is all std::hash
// promises to support.
std::size_t textHash(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Only our own names count, so a file the user put into the folder is never deleted.
bool isBackupName(std::string_view name) {
    // At least one character must stand between prefix and suffix, so "backup-.json" is refused.
    // The check also keeps the lengths passed to substr below from wrapping around.
    if (name.size() <= BackupPrefix.size() + BackupSuffix.size()) return false;
    if (name.substr(0, BackupPrefix.size()) != BackupPrefix) return false;
    if (name.substr(name.size() - BackupSuffix.size()) != BackupSuffix) return false;
    const std::string_view stamp =
        name.substr(BackupPrefix.size(), name.size() - BackupPrefix.size() - BackupSuffix.size());
    return std::all_of(stamp.begin(), stamp.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

}  // namespace

std::string backupFileName(std::chrono::system_clock::time_point time) {
    const std::tm parts = platform::localTime(std::chrono::system_clock::to_time_t(time));
    char stamp[32];
    // Fixed-width fields from year down to second make alphabetical order the order of local time,
    // which sorting and pruning rely on.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    return std::string(BackupPrefix) + stamp + std::string(BackupSuffix);
}

ProjectBackups::ProjectBackups(std::string folder, Clock clock, StatusLine status)
    : folder_(std::move(folder)), clock_(std::move(clock)), status_(std::move(status)) {}

void ProjectBackups::setBaseline(std::string_view projectText) { baselineHash_ = textHash(projectText); }

void ProjectBackups::tick(const ProjectText& projectText) {
    const auto now = clock_();
    // The first call starts the interval; a clock set back starts it again rather than waiting
    // for the old time to come round.
    if (!lastCheck_ || now < *lastCheck_) {
        lastCheck_ = now;
        return;
    }
    if (now - *lastCheck_ < BackupInterval) return;
    // Advanced before the text is compared or written, so an unchanged project or a failed write
    // waits a full interval instead of being tried again on the next frame.
    lastCheck_ = now;

    const std::string text = projectText();
    const std::size_t hash = textHash(text);
    if (hash == baselineHash_ || hash == lastBackupHash_) return;
    backUp(text, now);
}

void ProjectBackups::backUp(const std::string& text, std::chrono::system_clock::time_point now) {
    const std::string path = folder_ + "/" + backupFileName(now);
    std::error_code error;
    std::filesystem::create_directories(platform::utf8Path(folder_), error);
    // The write goes beside the target and is renamed into place, so a crash mid-write never
    // leaves a half backup under a backup's name.
    const std::optional<std::string> failure = error ? std::optional<std::string>(path + ": " + error.message())
                                                     : writeFileReplacing(path, text.data(), text.size(), ".saving");
    if (failure) {
        if (!failureReported_) {
            const std::string message = "Backup failed: cannot write " + *failure;
            std::fprintf(stderr, "%s\n", message.c_str());
            status_(message);
        }
        failureReported_ = true;
        return;
    }
    failureReported_ = false;
    // Set only after a successful write, so a text that failed to reach the disk still counts as
    // new at the next check.
    lastBackupHash_ = textHash(text);
    removeOldBackups();
    status_("Backup saved to " + path);
}

std::vector<std::string> ProjectBackups::backupFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(platform::utf8Path(folder_), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A failed type query skips just this entry: the increment that follows sets the error
        // code afresh.
        if (isBackupName(name) && it->is_regular_file(error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ProjectBackups::removeOldBackups() {
    const std::vector<std::string> names = backupFiles();
    if (names.size() <= BackupsKept) return;
    // With seven names, i + 5 < 7 holds for 0 and 1, so the two oldest go. A removal that fails is
    // ignored and comes up again after the next backup.
    for (std::size_t i = 0; i + BackupsKept < names.size(); ++i) {
        std::error_code error;
        std::filesystem::remove(platform::utf8Path(folder_) / platform::utf8Path(names[i]), error);
    }
}

}  // namespace velloran
