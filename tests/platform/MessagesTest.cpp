// The message log without any UI: order, cap, clear, the unseen count the menu bar's mark
// shows, topics that replace their earlier messages, and the notices that reach it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Diagnostics.h"
#include "platform/Messages.h"

namespace velloran {
namespace {

// The time is the moment of the call, so a check on a formatted line has to skip the part that
// shows it.
Message message(MessageSeverity severity, std::string text, MessageSource source = MessageSource::Command) {
    return Message{std::chrono::system_clock::now(), severity, source, std::move(text), {}};
}

// Reads one snapshot and keeps only its texts, so a test can check content and order in a single
// comparison.
std::vector<std::string> texts(const MessageLog& log) {
    std::vector<std::string> result;
    for (const Message& m : log.snapshot()) result.push_back(m.text);
    return result;
}

TEST(MessageLog, KeepsOrderSeverityAndSourceNewestLast) {
    MessageLog log;
    log.add(message(MessageSeverity::Info, "Loaded content.dat.json", MessageSource::Load));
    log.add(message(MessageSeverity::Warning, "would make a cycle"));
    log.add(message(MessageSeverity::Error, "Cannot write demo.exe", MessageSource::Save));
    const std::vector<Message> all = log.snapshot();
    // An ASSERT, because the lines below index up to all[2] and must not run on a shorter log.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(texts(log),
              (std::vector<std::string>{"Loaded content.dat.json", "would make a cycle", "Cannot write demo.exe"}));
    EXPECT_EQ(all[1].severity, MessageSeverity::Warning);
    EXPECT_EQ(all[2].source, MessageSource::Save);
    // The first eight characters are cut off because they depend on when the test ran. What
    // remains is fixed: severity, source and text, each after two spaces.
    EXPECT_EQ(messageLine(all[2]).substr(8), "  error  save  Cannot write demo.exe");
}

TEST(MessageLog, KeepsTheLastThousandAndForgetsUnseenWarningsItDrops) {
    MessageLog log;
    log.add(message(MessageSeverity::Warning, "oldest"));
    // The warning and 1004 infos make 1005 messages. With room for 1000, the five oldest go:
    // "oldest" and "info 1" to "info 4", which leaves "info 5" in front.
    for (int i = 1; i < 1005; ++i) log.add(message(MessageSeverity::Info, "info " + std::to_string(i)));
    EXPECT_EQ(log.size(), MessageLog::Capacity);
    EXPECT_EQ(log.snapshot().front().text, "info 5");
    EXPECT_EQ(log.snapshot().back().text, "info 1004");
    // Infos do not count, so the warning alone had made the count 1. Dropping it for lack of room
    // has to take it out of the count as well.
    EXPECT_EQ(log.unseenCount(), 0u) << "the dropped warning is no longer waiting";
}

TEST(MessageLog, CountsUnseenWarningsAndErrorsUntilSeenOrCleared) {
    MessageLog log;
    log.add(message(MessageSeverity::Info, "Saved content.dat"));
    EXPECT_EQ(log.unseenCount(), 0u) << "information needs no attention";
    log.add(message(MessageSeverity::Warning, "a"));
    log.add(message(MessageSeverity::Error, "b"));
    log.add(message(MessageSeverity::Info, "c"));
    // Only "a" and "b" count; the two infos around them do not.
    EXPECT_EQ(log.unseenCount(), 2u);
    log.markSeen();
    EXPECT_EQ(log.unseenCount(), 0u);
    EXPECT_EQ(log.size(), 4u) << "seeing keeps the messages";
    log.add(message(MessageSeverity::Error, "d"));
    // "a" and "b" stay seen, so only "d" is counted.
    EXPECT_EQ(log.unseenCount(), 1u);

    // Taken before clear(), so that the check below can tell that clearing changed the revision.
    // Only a different value is required, not a larger one.
    const uint64_t before = log.revision();
    log.clear();
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(log.unseenCount(), 0u);
    EXPECT_NE(log.revision(), before);
    log.add(message(MessageSeverity::Warning, "e"));
    EXPECT_EQ(log.unseenCount(), 1u);
}

TEST(MessageLog, ATopicReplacesItsEarlierMessagesOnly) {
    MessageLog log;
    log.add(message(MessageSeverity::Info, "first"));
    log.replaceTopic("compile a.frag", {message(MessageSeverity::Error, "a.frag:3: old"),
                                        message(MessageSeverity::Warning, "a.frag:9: old")});
    log.add(message(MessageSeverity::Info, "between"));
    EXPECT_EQ(log.unseenCount(), 2u);
    // Both old messages leave and one arrives, so the unseen count goes from 2 to 1. The new
    // message joins at the end, after "between", and does not take the place of the old ones.
    log.replaceTopic("compile a.frag", {message(MessageSeverity::Error, "a.frag:4: new")});
    EXPECT_EQ(texts(log), (std::vector<std::string>{"first", "between", "a.frag:4: new"}));
    EXPECT_EQ(log.unseenCount(), 1u) << "the replaced errors no longer wait";
    // An empty list still removes the topic's messages; it adds nothing in their place.
    log.replaceTopic("compile a.frag", {});
    EXPECT_EQ(texts(log), (std::vector<std::string>{"first", "between"})) << "a clean build takes its errors back";
    EXPECT_EQ(log.unseenCount(), 0u);
}

TEST(MessageLog, NoticesReachTheLogWithTheScopesSourceAndFileName) {
    // Standard error is captured because it and the log get different forms of a notice: the log
    // adds the scope's file name and drops a final newline.
    testing::internal::CaptureStderr();
    {
        MessageScope scope(MessageSource::Load, "content.dat.json");
        notice("Event group \"g\": no event named \"x\"; member dropped");
        {
            // The inner scope takes over only until its block closes. The progress notice after it
            // gets the Load source again.
            MessageScope inner(MessageSource::Import, "resources/m.gltf");
            errorNotice("Refusing glTF resources/m.gltf: bad");
        }
        progressNotice("Loading file %s", "resources/a.frag");
    }
    // With no scope open, the text reaches the log without a file name in front.
    notice("outside");
    diagnostic(MessageSeverity::Error, MessageSource::Audio, "Could not decode the soundtrack\n");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("content.dat.json"), std::string::npos) << "standard error keeps its lines: " << printed;
    EXPECT_NE(printed.find("Could not decode the soundtrack\n"), std::string::npos) << printed;

    const std::vector<Message> all = messageLog().snapshot();
    // These calls write to the shared messageLog(), not to a log of this test. The count of five
    // holds only if nothing else in the same process has written there.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].text, "content.dat.json: Event group \"g\": no event named \"x\"; member dropped");
    EXPECT_EQ(all[0].severity, MessageSeverity::Warning);
    EXPECT_EQ(all[0].source, MessageSource::Load);
    EXPECT_EQ(all[1].text, "Refusing glTF resources/m.gltf: bad") << "a text naming its file is not prefixed again";
    EXPECT_EQ(all[1].severity, MessageSeverity::Error);
    EXPECT_EQ(all[1].source, MessageSource::Import);
    EXPECT_EQ(all[2].severity, MessageSeverity::Info);
    EXPECT_EQ(all[2].source, MessageSource::Load);
    EXPECT_EQ(all[3].text, "outside");
    EXPECT_EQ(all[4].text, "Could not decode the soundtrack");
    EXPECT_EQ(all[4].source, MessageSource::Audio);
}

}  // namespace
}  // namespace velloran
