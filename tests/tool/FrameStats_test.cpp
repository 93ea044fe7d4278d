// The example program frame_stats, and its plug-in against requests that lie.
#include "support/TempFolder.h"
#include "tool/PlugRun.h"

#include "../../examples/frame_stats/FrameShape.h"
#include "../../examples/frame_stats/LumaStatistics.h"
#include "../../examples/frame_stats/TimeCode.h"
#include "../../examples/frame_stats/Wire.h"
#include "bridge/VXC32Plug.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>

using namespace frame_stats;
using vxcio::test::Frames;
using vxcio::test::InWords;
using vxcio::test::OtherPlace;
using vxcio::test::Outcome;
using vxcio::test::RunProgram;
using vxcio::test::TempFolder;

// Of the plug-in, which is compiled into this program as well.
VXC32PLUG_EXPORT void* VXC32PlugOpen(uint64 plugHandle, const wchar_t* channelId);
VXC32PLUG_EXPORT void VXC32PlugClose(void* instance);
VXC32PLUG_EXPORT int VXC32PlugCall(void* instance, uint32 command, const wchar_t* commandString,
                                   CVXCSerialize& request, CVXCSerialize& reply);

namespace {

const std::string kProgram = VXC_TEST_PROGRAM_DIR "/frame_stats";

constexpr FrameShape kShape{FORMAT_420, 6, 4};

// Exactly as long as what is on it, so that a step beyond is found.
struct Message {
    std::unique_ptr<uint8[]> bytes;
    uint32 size = 0;
};

struct Request {
    SPlugFRAMEINFO info = {};
    SPlugSoftImageBuffer image = kShape.Image();
    std::vector<uint8> picture = std::vector<uint8>(kShape.Bytes(), 50);

    Message Store() {
        std::vector<uint8> space(4096);
        CVXCSerialize stream;
        stream.m_pBuffer = space.data();
        stream.m_dwCapacity = static_cast<uint32>(space.size());
        stream.m_nDirection = VXC_SERIALIZE_STORE;
        stream << info << image;
        stream.WriteBlock(picture.data(), static_cast<uint32>(picture.size()));
        EXPECT_EQ(stream.m_nError, VXC_SERIALIZE_OK);
        Message message{std::make_unique<uint8[]>(stream.m_dwPosition), stream.m_dwPosition};
        std::copy_n(space.data(), message.size, message.bytes.get());
        return message;
    }
};

class FramePlugTest : public testing::Test {
protected:
    FramePlugTest() : m_instance(VXC32PlugOpen(1, L"id")) {}
    ~FramePlugTest() override { VXC32PlugClose(m_instance); }

    int Call(uint32 command, const wchar_t* name, const uint8* bytes, uint32 size) {
        CVXCSerialize request;
        request.m_pBuffer = const_cast<uint8*>(bytes);
        request.m_dwCapacity = size;
        CVXCSerialize stream;
        stream.m_pBuffer = m_space.data();
        stream.m_dwCapacity = static_cast<uint32>(m_space.size());
        stream.m_nDirection = VXC_SERIALIZE_STORE;
        const int result = VXC32PlugCall(m_instance, command, name, request, stream);
        m_replied = stream.m_dwPosition;
        return result;
    }
    int Count(const Message& message) { return Call(0, kStatistics, message.bytes.get(), message.size); }
    int CountWith(const std::function<void(Request&)>& change) {
        Request request;
        change(request);
        return Count(request.Store());
    }
    LumaStatistics Answer() {
        CVXCSerialize stream;
        stream.m_pBuffer = m_space.data();
        stream.m_dwCapacity = m_replied;
        LumaStatistics statistics;
        LoadStatistics(stream, statistics);
        EXPECT_EQ(stream.m_nError, VXC_SERIALIZE_OK);
        EXPECT_EQ(stream.m_dwPosition, m_replied);
        return statistics;
    }
    LumaStatistics Total() {
        EXPECT_EQ(Call(0, kTotal, nullptr, 0), 0);
        return Answer();
    }

    void* const m_instance;
    std::vector<uint8> m_space = std::vector<uint8>(8192);
    uint32 m_replied = 0;
};

} // namespace

TEST(FrameStatsTest, TheProgramTellsEachFrameAndAllOfThem) {
    const TempFolder folder;
    for (const bool is422 : {false, true}) {
        const Frames frames(33, 21, is422, 3, is422 ? 11u : 12u);
        const Outcome outcome = RunProgram(
            {kProgram, folder.Write("frames.yuv", frames.Text()), "33", "21", "2", is422 ? "422" : "420"});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.error;
        EXPECT_EQ(outcome.out, "frame 0  00:00:00:00  " + InWords(frames.histograms[0]) +
                                   "\nframe 1  00:00:00:01  " + InWords(frames.histograms[1]) +
                                   "\nframe 2  00:00:01:00  " + InWords(frames.histograms[2]) +
                                   "\ntotal 3  00:00:01:00  " + InWords(frames.Total()) + "\n");
    }
}

TEST(FrameStatsTest, FailuresEndWithOneAndWrongUsageWithTwo) {
    const TempFolder folder;
    const std::string file = folder.Write("frames.yuv", Frames(4, 4, false, 1, 1).Text());
    EXPECT_EQ(RunProgram({kProgram, folder.Name("missing"), "4", "4"}).exitCode, 1);
    EXPECT_EQ(RunProgram({kProgram, file, "4", "5"}).exitCode, 1);
    const std::vector<std::vector<std::string>> bad = {{kProgram},
                                                       {kProgram, file, "4"},
                                                       {kProgram, file, "0", "4"},
                                                       {kProgram, file, "4", "4", "31"},
                                                       {kProgram, file, "4", "4", "25", "444"}};
    for (const std::vector<std::string>& command : bad) {
        EXPECT_EQ(RunProgram(command).exitCode, 2) << testing::PrintToString(command);
    }
}

TEST(FrameStatsTest, NoMessageShowsThePasswordOfAUrl) {
    // Nobody listens there.
    const Outcome outcome = RunProgram({kProgram, "http://norvex:s3cret@127.0.0.1:9/frames.yuv", "4", "4"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.error, "frame_stats: http://norvex@127.0.0.1:9/frames.yuv cannot be opened\n");
}

TEST(FrameStatsTest, MoreFramesThanCanBeCountedAreAnErrorAndNotFewer) {
    const TempFolder folder;
    const std::string file = folder.Write("frames.yuv", "");
    // Frames of 3 bytes; but for the last one their number is 2 to the power of 32.
    std::filesystem::resize_file(file, 3 * ((uint64{1} << 32) + 1));
    const Outcome outcome = RunProgram({kProgram, file, "1", "1"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.error, "frame_stats: " + file + " holds more frames than can be counted\n");
}

TEST(FrameStatsTest, AMissingServerOrPlugInIsTold) {
    const TempFolder folder;
    const std::string file = folder.Write("frames.yuv", Frames(4, 4, false, 1, 1).Text());
    const Outcome none = OtherPlace("").Run({kProgram, file, "4", "4"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.error, "frame_stats: the plug-in server could not be started\n");
    const TempFolder bare; // a server alone
    std::filesystem::create_symlink(VXC_TEST_LIBRARY_DIR "/VXC32/VXC32ServU.exe",
                                    bare.Path() / "VXC32ServU.exe");
    const Outcome alone = OtherPlace(bare.Path().string()).Run({kProgram, file, "4", "4"});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_THAT(alone.error, testing::HasSubstr("frame_stats: the plug-in server could not load it\n"));
}

TEST(FrameStatsTest, TimeCodesCountHoursMinutesSecondsAndFrames) {
    EXPECT_EQ(InDigits(TimeCodeOf(0, 25)), "00:00:00:00");
    EXPECT_EQ(InDigits(TimeCodeOf(24, 25)), "00:00:00:24");
    EXPECT_EQ(InDigits(TimeCodeOf(25 * 3599 + 13, 25)), "00:59:59:13");
    EXPECT_EQ(InDigits(TimeCodeOf(30u * (23 * 3600 + 59 * 60 + 59) + 29, 30)), "23:59:59:29");
    EXPECT_EQ(InDigits(TimeCodeOf(30u * 86400, 30)), "00:00:00:00");
}

TEST_F(FramePlugTest, AFrameIsCountedAndItsTimeCodeComesBack) {
    Request request;
    request.info.timeCode = TimeCodeOf(1234, 25);
    request.picture[0] = 3;
    request.picture[23] = 250;
    request.picture[24] = 255; // colour already
    ASSERT_EQ(Count(request.Store()), 0);
    const LumaStatistics answer = Answer();
    EXPECT_EQ(answer.frames, 1u);
    EXPECT_EQ(answer.histogram[3], 1u);
    EXPECT_EQ(answer.histogram[50], 22u);
    EXPECT_EQ(answer.histogram[250], 1u);
    EXPECT_EQ(answer.Pixels(), 24u);
    EXPECT_EQ(answer.Least(), 3u);
    EXPECT_EQ(answer.Most(), 250u);
    EXPECT_DOUBLE_EQ(answer.Average(), (3 + 250 + 22 * 50) / 24.0);
    EXPECT_EQ(InDigits(answer.timeCode), "00:00:49:09");
}

TEST_F(FramePlugTest, RowsMayLieApart) {
    Request request;
    request.picture.assign(100, 9);
    request.image.value3 = 1;
    request.image.planeA[0] = 7;
    request.image.planeB[0] = 29; // 7 + 3 * 29 + 6 is the end of the block
    for (uint32 row = 0; row < 4; ++row) {
        std::fill_n(request.picture.begin() + 7 + 29 * row, 6, static_cast<uint8>(row));
    }
    ASSERT_EQ(Count(request.Store()), 0);
    EXPECT_EQ(Answer().histogram[9], 0u);
    EXPECT_EQ(Answer().histogram[3], 6u);
    request.picture.pop_back();
    EXPECT_EQ(Count(request.Store()), kResultWrongSizes);
}

TEST_F(FramePlugTest, TheTotalIsOfAllFramesSinceTheReset) {
    EXPECT_EQ(Total().frames, 0u);
    EXPECT_EQ(Total().Average(), 0.0);
    for (uint32 frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(CountWith([&](Request& request) { request.info.timeCode = TimeCodeOf(frame, 25); }), 0);
    }
    EXPECT_EQ(Total().frames, 3u);
    EXPECT_EQ(Total().histogram[50], 72u);
    EXPECT_EQ(InDigits(Total().timeCode), "00:00:00:02");
    EXPECT_EQ(Call(kReset, L"", nullptr, 0), 0);
    EXPECT_EQ(Total().frames, 0u);
    EXPECT_EQ(Total().Pixels(), 0u);
}

TEST_F(FramePlugTest, SizesThatLieAreRefused) {
    const auto refused = [this](const std::function<void(SPlugSoftImageBuffer&)>& change) {
        return CountWith([&](Request& request) { change(request.image); }) == kResultWrongSizes;
    };
    EXPECT_TRUE(refused([](auto& image) { image.value1 = 7; }));
    EXPECT_TRUE(refused([](auto& image) { image.value2 = 5; }));
    EXPECT_TRUE(refused([](auto& image) { image.value1 = image.planeC[0] = 0; }));
    EXPECT_TRUE(refused([](auto& image) { image.value2 = image.planeD[0] = 0; }));
    EXPECT_TRUE(refused([](auto& image) { image.value1 = image.planeB[0] = image.planeC[0] = 0xFFFFFFFF; }));
    EXPECT_TRUE(refused([](auto& image) { image.value2 = image.planeD[0] = 0xFFFFFFFF; }));
    EXPECT_TRUE(refused([](auto& image) { image.planeA[0] = 0xFFFFFFFF; }));
    EXPECT_TRUE(refused([](auto& image) { image.planeA[0] = 13; })); // ends one byte behind the block
    EXPECT_FALSE(refused([](auto& image) { image.planeA[0] = 12; }));
    EXPECT_TRUE(refused([](auto& image) { image.planeB[0] = 5; }));
    EXPECT_TRUE(refused([](auto& image) { image.planeB[0] = 0x55555556; })); // three of them wrap to 2
    EXPECT_TRUE(refused([](auto& image) { image.planeC[0] = 5; }));
    EXPECT_TRUE(refused([](auto& image) { image.planeA[2] = 31; }));
    EXPECT_TRUE(refused([](auto& image) { image.planeD[1] = 0; }));
    EXPECT_TRUE(refused([](auto& image) { image.value3 = 4; })); // and has no fourth plane
    EXPECT_EQ(m_replied, 0u);
    EXPECT_EQ(Total().frames, 1u); // the one that was none of them
}

TEST_F(FramePlugTest, FormatsThatItDoesNotKnowAreRefused) {
    const auto result = [this](int32 format, uint32 planes) {
        return CountWith([=](Request& request) {
            request.image.value0 = EPlugValue{format};
            request.image.value3 = planes;
        });
    };
    EXPECT_EQ(result(0, 3), kResultUnknownFormat);
    EXPECT_EQ(result(3, 3), kResultUnknownFormat);
    EXPECT_EQ(result(-1, 3), kResultUnknownFormat);
    EXPECT_EQ(result(FORMAT_420, 0), kResultUnknownFormat);
    EXPECT_EQ(result(FORMAT_420, 5), kResultUnknownFormat);
    EXPECT_EQ(result(FORMAT_420, 0xFFFFFFFF), kResultUnknownFormat);
}

TEST_F(FramePlugTest, CommandsThatItDoesNotKnowAreRefused) {
    EXPECT_EQ(Call(0, L"statistics", nullptr, 0), kResultUnknownCommand);
    EXPECT_EQ(Call(0, L"", nullptr, 0), kResultUnknownCommand);
    EXPECT_EQ(Call(3, L"", nullptr, 0), kResultUnknownCommand);
    EXPECT_EQ(Call(0xFFFFFFFF, kTotal, nullptr, 0), kResultUnknownCommand);
}

TEST_F(FramePlugTest, ARequestThatIsCutShortAnywhereIsRefused) {
    const Message whole = Request().Store();
    for (uint32 size = 0; size < whole.size; ++size) {
        Message cut{std::make_unique<uint8[]>(size), size};
        std::copy_n(whole.bytes.get(), size, cut.bytes.get());
        ASSERT_EQ(Count(cut), kResultGarbled) << size;
        ASSERT_EQ(m_replied, 0u);
    }
    EXPECT_EQ(Count(whole), 0);
}

TEST_F(FramePlugTest, ABlockThatTellsMoreThanThereIsIsRefused) {
    const Message message = Request().Store();
    uint8* const count = message.bytes.get() + message.size - kShape.Bytes() - 4;
    for (const uint8 byte : {uint8{0xFF}, uint8{0}}) {
        std::fill_n(count, 4, byte);
        EXPECT_EQ(Count(message), kResultGarbled);
    }
}

TEST_F(FramePlugTest, AFrameWhoseReplyHasNoRoomDoesNotCount) {
    Request request;
    ASSERT_EQ(Count(request.Store()), 0);
    for (const std::size_t room : {std::size_t{0}, std::size_t{100}, std::size_t{kStatisticsBytes - 1}}) {
        m_space.resize(room);
        Count(request.Store());
        m_space.resize(8192);
        EXPECT_EQ(Total().frames, 1u) << room;
    }
    m_space.resize(kStatisticsBytes);
    ASSERT_EQ(Count(request.Store()), 0);
    EXPECT_EQ(Total().frames, 2u);
}

TEST_F(FramePlugTest, AnAttachmentIsPassedOver) {
    std::vector<uint8> bytes(100, 1);
    EXPECT_EQ(CountWith([&](Request& request) {
                  request.info.append.data = bytes.data();
                  request.info.append.size = static_cast<uint32>(bytes.size());
              }),
              0);
}

TEST_F(FramePlugTest, AnEchoIsTheSameBlock) {
    std::vector<uint8> space(64);
    CVXCSerialize stream;
    stream.m_pBuffer = space.data();
    stream.m_dwCapacity = static_cast<uint32>(space.size());
    stream.m_nDirection = VXC_SERIALIZE_STORE;
    stream.WriteBlock(reinterpret_cast<const uint8*>("twelve bytes"), 12);
    ASSERT_EQ(Call(kEcho, L"", space.data(), stream.m_dwPosition), 0);
    EXPECT_EQ(std::vector<uint8>(m_space.begin(), m_space.begin() + m_replied),
              std::vector<uint8>(space.begin(), space.begin() + stream.m_dwPosition));
    EXPECT_EQ(Call(kEcho, L"", space.data(), stream.m_dwPosition - 1), kResultGarbled);
}

TEST_F(FramePlugTest, RequestsWithRandomBytesNeverReachBeyondTheirEnd) {
    std::mt19937 random(5);
    const Message whole = Request().Store();
    uint32 counted = 0;
    for (int round = 0; round < 20000; ++round) {
        Message message{std::make_unique<uint8[]>(whole.size), whole.size};
        std::copy_n(whole.bytes.get(), whole.size, message.bytes.get());
        for (uint32 i = 0; i < 1 + random() % 4; ++i) {
            message.bytes[random() % whole.size] = static_cast<uint8>(random());
        }
        counted += Count(message) == 0 ? 1 : 0;
    }
    EXPECT_GT(counted, 0u); // those that met only what does not matter
    EXPECT_LT(counted, 20000u);
    EXPECT_EQ(Total().frames, counted);
}
