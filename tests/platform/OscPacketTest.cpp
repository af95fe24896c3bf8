#include "platform/OscSocket.h"

#ifdef _WIN32
// liblo's headers pick Winsock by WIN32, which the Windows headers define.
#include <winsock2.h>
#endif

#include <lo/lo.h>
#include <lo/lo_lowlevel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace velloran::platform;

namespace {

struct Received {
    std::string path, types;
    std::vector<double> numbers;
};

// The datagram liblo makes of one message.
std::vector<uint8_t> serialised(lo_message message, const char* path) {
    std::size_t size = 0;
    void* bytes = lo_message_serialise(message, path, nullptr, &size);
    std::vector<uint8_t> datagram(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    std::free(bytes);
    lo_message_free(message);
    return datagram;
}

// "#bundle", a time tag, then each element with its big-endian size.
std::vector<uint8_t> bundleOf(const std::vector<std::vector<uint8_t>>& elements) {
    std::vector<uint8_t> bytes = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (const auto& element : elements) {
        const auto n = static_cast<uint32_t>(element.size());
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(n >> shift));
        bytes.insert(bytes.end(), element.begin(), element.end());
    }
    return bytes;
}

std::vector<Received> read(const std::vector<uint8_t>& datagram, std::vector<std::string>& errors) {
    std::vector<Received> received;
    // A copy one byte into a buffer, so that the packet itself starts off any 8-byte boundary.
    std::vector<uint8_t> shifted(datagram.size() + 1);
    std::memcpy(shifted.data() + 1, datagram.data(), datagram.size());
    readOscPacket(
        shifted.data() + 1, datagram.size(),
        [&](const OscMessageView& m) {
            received.push_back({std::string(m.path), std::string(m.types), {m.numbers.begin(), m.numbers.end()}});
        },
        [&](std::string_view what) { errors.emplace_back(what); });
    return received;
}

}  // namespace

// Arguments of every numeric type, in any order and count, read with their values whatever the
// alignment of the packet and of each argument in it (an XY pad sends ",ff").
TEST(OscPacket, NumericArgumentsReadAtAnyAlignment) {
    lo_message xy = lo_message_new();
    lo_message_add_float(xy, 0.25f);
    lo_message_add_float(xy, -1.5f);
    lo_message mixed = lo_message_new();
    lo_message_add_int32(mixed, -7);
    lo_message_add_double(mixed, 2.5);
    lo_message_add_int64(mixed, int64_t{1} << 40);
    lo_message_add_float(mixed, 3.0f);
    lo_message_add_string(mixed, "x");
    lo_message_add_double(mixed, -0.125);
    const auto xyBytes = serialised(xy, "/pad/xy");
    const auto mixedBytes = serialised(mixed, "/mix");

    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        std::vector<std::string> paths;
    } cases[] = {
        {"two floats", xyBytes, {"/pad/xy"}},
        {"mixed types", mixedBytes, {"/mix"}},
        {"bundle", bundleOf({xyBytes, mixedBytes}), {"/pad/xy", "/mix"}},
        {"nested bundle", bundleOf({bundleOf({mixedBytes}), xyBytes}), {"/mix", "/pad/xy"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        const auto received = read(c.datagram, errors);
        EXPECT_TRUE(errors.empty()) << c.name << ": " << errors.front();
        ASSERT_EQ(received.size(), c.paths.size()) << c.name;
        for (std::size_t i = 0; i < received.size(); ++i) {
            EXPECT_EQ(received[i].path, c.paths[i]) << c.name;
            if (received[i].path == "/pad/xy") {
                EXPECT_EQ(received[i].types, "ff") << c.name;
                EXPECT_EQ(received[i].numbers, (std::vector<double>{0.25, -1.5})) << c.name;
            } else {
                EXPECT_EQ(received[i].types, "idhfsd") << c.name;
                ASSERT_EQ(received[i].numbers.size(), 6u) << c.name;
                EXPECT_EQ(received[i].numbers[0], -7.0);
                EXPECT_EQ(received[i].numbers[1], 2.5);
                EXPECT_EQ(received[i].numbers[2], static_cast<double>(int64_t{1} << 40));
                EXPECT_EQ(received[i].numbers[3], 3.0);
                EXPECT_TRUE(std::isnan(received[i].numbers[4]));
                EXPECT_EQ(received[i].numbers[5], -0.125);
            }
        }
    }
}

// A cut-off message, or a bundle whose element claims more than it holds, is one error and
// delivers nothing.
TEST(OscPacket, DamagedPacketsAreErrors) {
    lo_message xy = lo_message_new();
    lo_message_add_float(xy, 0.25f);
    lo_message_add_float(xy, -1.5f);
    const auto bytes = serialised(xy, "/pad/xy");
    auto lying = bundleOf({bytes});
    lying[19] = static_cast<uint8_t>(lying[19] + 4);  // four bytes more than follow
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
    } cases[] = {
        {"last argument cut off", {bytes.begin(), bytes.end() - 4}},
        {"address cut off", {bytes.begin(), bytes.begin() + 5}},
        {"element longer than the bundle", lying},
        {"bundle without its time tag", {bytes.begin(), bytes.begin() + 8}},
    };
    cases[3].datagram.assign({'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0});
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        EXPECT_TRUE(read(c.datagram, errors).empty()) << c.name;
        EXPECT_EQ(errors.size(), 1u) << c.name;
    }
}
