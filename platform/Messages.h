#pragma once
// The messages of this run: every status text, and every notice, warning and error printed while
// loading, compiling or saving, kept so that a user who never sees standard error can read them
// later (the editor's Messages window). Plain data, no UI: loaders anywhere above this floor post
// to it, the editor draws it.
//
// The log keeps the last `MessageLog::Capacity` messages, newest last. It counts the warnings and
// errors the user has not seen yet (posted after the window last showed the list), for the mark
// in the menu bar. Posting and reading are guarded by a lock, so a worker thread may post too.
//
// A message may carry a topic: posting with `replaceTopic` first takes back the earlier messages
// of that topic, so a shader rebuilt at every keystroke lists its latest errors only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

enum class MessageSeverity { Info, Warning, Error };
enum class MessageSource { Load, Save, Compile, Command, Import, Audio };

// "info", "warning", "error" / "load", "save", "compile", "command", "import", "audio".
const char* severityName(MessageSeverity severity);
const char* sourceName(MessageSource source);

struct Message {
    std::chrono::system_clock::time_point time;
    MessageSeverity severity = MessageSeverity::Info;
    MessageSource source = MessageSource::Command;
    std::string text;
    std::string topic;  // empty: none
};

// "HH:MM:SS" of the message's time, local time.
std::string messageClock(const Message& message);
// One line for copying: "HH:MM:SS  warning  load  text".
std::string messageLine(const Message& message);

class MessageLog {
public:
    static constexpr std::size_t Capacity = 1000;

    void add(Message message);
    // Takes back every message of `topic` (a non-empty topic) and adds `messages` after the rest.
    void replaceTopic(std::string_view topic, std::vector<Message> messages);
    void clear();

    // The messages, oldest first.
    std::vector<Message> snapshot() const;
    std::size_t size() const;
    // Changes whenever the list changes, so a reader can keep its copy until then.
    uint64_t revision() const;

    // Warnings and errors added since the list was last seen (or cleared).
    std::size_t unseenCount() const;
    // The list was shown to the user: nothing is unseen any more.
    void markSeen();

private:
    void append(Message message);  // with the lock held
    bool isUnseen(const Message& message, uint64_t sequence) const;

    mutable std::mutex mutex_;
    std::deque<Message> messages_;
    std::deque<uint64_t> sequences_;  // each message's number in the order of posting
    uint64_t nextSequence_ = 1;
    uint64_t seenBefore_ = 1;  // messages numbered below this have been seen
    std::size_t unseen_ = 0;
    uint64_t revision_ = 0;
};

// The installed run's log (platform/PlatformState.h).
MessageLog& messageLog();

// Adds a message stamped now. Nothing is printed here; the diagnostic helpers print.
void postMessage(MessageSeverity severity, MessageSource source, std::string text);

// While one lives on this thread, notices without a source of their own are posted with its
// source, and their text is prefixed with its file name (when the text does not name it
// already). Scopes nest: the innermost one counts.
class MessageScope {
public:
    MessageScope(MessageSource source, std::string file = {});
    ~MessageScope();
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

    static MessageSource currentSource();  // Load when no scope is open
    // `text` with the innermost scope's file name in front, "file: text".
    static std::string withFile(std::string text);

private:
    MessageSource source_;
    std::string file_;
    const MessageScope* outer_;
};

}  // namespace velloran
