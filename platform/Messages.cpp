#include "platform/Messages.h"

#include <ctime>
#include <utility>

#include "platform/Installed.h"
#include "platform/Platform.h"
#include "platform/PlatformState.h"

namespace velloran {

const char* severityName(MessageSeverity severity) {
    switch (severity) {
        case MessageSeverity::Info: return "info";
        case MessageSeverity::Warning: return "warning";
        case MessageSeverity::Error: return "error";
    }
    return "";
}

const char* sourceName(MessageSource source) {
    switch (source) {
        case MessageSource::Load: return "load";
        case MessageSource::Save: return "save";
        case MessageSource::Compile: return "compile";
        case MessageSource::Command: return "command";
        case MessageSource::Import: return "import";
        case MessageSource::Audio: return "audio";
    }
    return "";
}

std::string messageClock(const Message& message) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(message.time);
    const std::tm local = platform::localTime(seconds);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::string messageLine(const Message& message) {
    return messageClock(message) + "  " + severityName(message.severity) + "  " + sourceName(message.source) + "  " +
           message.text;
}

bool MessageLog::isUnseen(const Message& message, uint64_t sequence) const {
    // With seenBefore_ at 8, a warning numbered 7 has been seen and one numbered 8 has not;
    // information never counts.
    return message.severity != MessageSeverity::Info && sequence >= seenBefore_;
}

void MessageLog::append(Message message) {
    if (messages_.size() == Capacity) {
        // A message pushed out unread leaves the count too, or the count would include warnings no
        // longer in the list.
        if (isUnseen(messages_.front(), sequences_.front())) --unseen_;
        messages_.pop_front();
        sequences_.pop_front();
    }
    const uint64_t sequence = nextSequence_++;
    if (isUnseen(message, sequence)) ++unseen_;
    messages_.push_back(std::move(message));
    sequences_.push_back(sequence);
}

void MessageLog::add(Message message) {
    std::lock_guard lock(mutex_);
    append(std::move(message));
    ++revision_;
}

void MessageLog::replaceTopic(std::string_view topic, std::vector<Message> messages) {
    std::lock_guard lock(mutex_);
    if (!topic.empty()) {
        // Closes the gaps in place and keeps the order: with topics A, B, A, C and A taken back, B
        // moves to 0, C to 1, and both queues shrink to 2.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            if (messages_[i].topic == topic) {
                if (isUnseen(messages_[i], sequences_[i])) --unseen_;
                continue;
            }
            // Skipped while nothing has been removed yet, since moving a message onto itself could
            // lose its text.
            if (kept != i) {
                messages_[kept] = std::move(messages_[i]);
                sequences_[kept] = sequences_[i];
            }
            ++kept;
        }
        messages_.resize(kept);
        sequences_.resize(kept);
    }
    for (Message& message : messages) {
        // Overwrites whatever topic the message carried, so that the next call for this topic
        // finds it.
        message.topic = std::string(topic);
        append(std::move(message));
    }
    ++revision_;
}

void MessageLog::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    sequences_.clear();
    // Numbering goes on after a clear; the mark just catches up with the next number.
    seenBefore_ = nextSequence_;
    unseen_ = 0;
    ++revision_;
}

std::vector<Message> MessageLog::snapshot() const {
    std::lock_guard lock(mutex_);
    return {messages_.begin(), messages_.end()};
}

std::size_t MessageLog::size() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

uint64_t MessageLog::revision() const {
    std::lock_guard lock(mutex_);
    return revision_;
}

std::size_t MessageLog::unseenCount() const {
    std::lock_guard lock(mutex_);
    return unseen_;
}

void MessageLog::markSeen() {
    std::lock_guard lock(mutex_);
    // The list itself stays the same, so revision_ is left alone.
    seenBefore_ = nextSequence_;
    unseen_ = 0;
}

MessageLog& messageLog() { return installed<PlatformState>().messages; }

void postMessage(MessageSeverity severity, MessageSource source, std::string text) {
    messageLog().add(Message{std::chrono::system_clock::now(), severity, source, std::move(text), {}});
}

namespace {
// One chain per thread: a scope opened on one thread has no effect on messages posted from
// another.
thread_local const MessageScope* innermostScope = nullptr;
}

MessageScope::MessageScope(MessageSource source, std::string file)
    : source_(source), file_(std::move(file)), outer_(innermostScope) {
    innermostScope = this;
}

// Puts back the scope found at construction, so scopes must end in reverse order on the thread
// that opened them.
MessageScope::~MessageScope() { innermostScope = outer_; }

MessageSource MessageScope::currentSource() { return innermostScope ? innermostScope->source_ : MessageSource::Load; }

std::string MessageScope::withFile(std::string text) {
    if (!innermostScope || innermostScope->file_.empty()) return text;
    const std::string& file = innermostScope->file_;
    // With the file "a.txt", "cannot open a.txt" stays as it is, while "bad header" becomes
    // "a.txt: bad header".
    if (text.find(file) != std::string::npos) return text;
    return file + ": " + text;
}

}  // namespace velloran
