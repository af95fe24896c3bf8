#pragma once
// Crash-safe backups of the project being edited: every two minutes, when the project differs
// from what was loaded or saved and from the last backup, its complete JSON text goes to a new
// file "backup-YYYYMMDD-HHMMSS.json" in the backup folder. The newest five are kept.
//
// Only hashes of earlier texts are kept, never the texts. The clock and the status line are
// injected, so tests drive time and read the messages; nothing here touches the project files
// themselves, only files named like a backup inside the backup folder.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

inline constexpr std::chrono::seconds BackupInterval{120};
inline constexpr std::size_t BackupsKept = 5;
inline constexpr const char* BackupFolder = ".velloran-backup";

class ProjectBackups {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using StatusLine = std::function<void(const std::string&)>;
    using ProjectText = std::function<std::string()>;

    ProjectBackups(std::string folder, Clock clock, StatusLine status);

    // The project as it is on disk now (just loaded or saved): a backup of this text is pointless.
    void setBaseline(std::string_view projectText);

    // Call every frame while the editor is shown. Until the interval has passed since the last
    // check it only reads the clock; then it asks `projectText` for the project (so the caller
    // reads the project on its own thread) and writes a backup when the text changed.
    void tick(const ProjectText& projectText);

    // The backups in the folder, oldest first (their names sort by time).
    std::vector<std::string> backupFiles() const;

private:
    void backUp(const std::string& text, std::chrono::system_clock::time_point now);
    void removeOldBackups();

    std::string folder_;
    Clock clock_;
    StatusLine status_;
    std::optional<std::chrono::system_clock::time_point> lastCheck_;
    std::optional<std::size_t> baselineHash_;
    std::optional<std::size_t> lastBackupHash_;
    bool failureReported_ = false;  // one message per run of failed writes, not one every two minutes
};

// "backup-20261215-104500.json" for that local time.
std::string backupFileName(std::chrono::system_clock::time_point time);

}  // namespace velloran
