// The stamps that let the library skip reading a bindings file again, and the
// record of files found plain: an equal stamp must mean an unchanged file, and
// no reader may ever see a mix of two recorded stamps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

#include "KelSorn/os/RegularFile.h"
#include "KelSorn/tests/support/TempFolder.h"
#include "KelSorn/translator/PlainFiles.h"

namespace {

using Kel::Native::FileStamp;
namespace PlainFiles = Kel::Sorn::PlainFiles;

std::int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// A stamp of no real file, last changed secondsAgo before now.
FileStamp Stamp(std::uint64_t inode, double secondsAgo)
{
    FileStamp stamp;
    stamp.device = 7;
    stamp.inode = inode;
    stamp.size = 200;
    stamp.modified = NowNanoseconds() - static_cast<std::int64_t>(secondsAgo * 1e9);
    stamp.changed = stamp.modified;
    return stamp;
}

#if !defined(_WIN32)

TEST(PlainFilesTest, OnlySettledStampsAreRememberedAndOnlyExactOnesKnown)
{
    const FileStamp settled = Stamp(1001, 60);
    PlainFiles::Remember(settled);
    EXPECT_TRUE(PlainFiles::Known(settled));

    // Any field changed is another state of the file, or another file.
    FileStamp other = settled;
    other.size += 1;
    EXPECT_FALSE(PlainFiles::Known(other));
    other = settled;
    other.changed += 1;
    EXPECT_FALSE(PlainFiles::Known(other));
    other = settled;
    other.modified -= 1;
    EXPECT_FALSE(PlainFiles::Known(other));
    other = settled;
    other.device += 1;
    EXPECT_FALSE(PlainFiles::Known(other));

    // Changed moments ago (or dated ahead): a later change could carry the same times.
    for (double secondsAgo : {0.0, 1.0, 2.5, -60.0}) {
        const FileStamp recent = Stamp(2000 + static_cast<std::uint64_t>(secondsAgo + 100), secondsAgo);
        EXPECT_FALSE(Kel::Native::IsSettled(recent)) << secondsAgo;
        PlainFiles::Remember(recent);
        EXPECT_FALSE(PlainFiles::Known(recent)) << secondsAgo;
    }
}

TEST(PlainFilesTest, ReadersNeverSeeAMixOfTwoRecordedStamps)
{
    // Two stamps of one file (same slot) written in turn; a stamp made of the
    // first's times and the second's size must never be known.
    FileStamp first = Stamp(3003, 60);
    FileStamp second = first;
    second.size = 4096;
    second.modified -= 1000;
    second.changed -= 1000;
    FileStamp mixed = first;
    mixed.size = second.size;

    std::atomic<bool> stop{false};
    std::atomic<int> mixes{0};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer)
        threads.emplace_back([&, writer] {
            while (!stop.load())
                PlainFiles::Remember(writer ? second : first);
        });
    for (int reader = 0; reader < 2; ++reader)
        threads.emplace_back([&] {
            while (!stop.load())
                if (PlainFiles::Known(mixed))
                    ++mixes;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mixes.load(), 0);
}

TEST(PlainFilesTest, AStampedReadOpensOnlyTheFileStamped)
{
    const SornTest::TempFolder folder;
    const std::string file = folder.Path("bindings.xml");
    folder.Write("bindings.xml", "<bindings/>");
    folder.Write("other.xml", "<other/>");

    FileStamp looked;
    ASSERT_TRUE(Kel::Native::StampRegularFile(file.c_str(), looked));
    std::string bytes;
    FileStamp stamp;
    ASSERT_TRUE(Kel::Native::ReadStampedFile(file.c_str(), looked, 1 << 20, bytes, stamp));
    EXPECT_EQ(bytes, "<bindings/>");
    EXPECT_TRUE(stamp == looked);

    // Another file put in its place after the look is not read.
    std::filesystem::rename(folder.Path("other.xml"), file);
    EXPECT_FALSE(Kel::Native::ReadStampedFile(file.c_str(), looked, 1 << 20, bytes, stamp));
}

TEST(PlainFilesTest, AStampTellsEveryChangeOfASettledFile)
{
    const SornTest::TempFolder folder;
    const std::string file = folder.Path("bindings.xml");
    folder.Write("bindings.xml", "<bindings><desc val=\"a\" tag=\"b\"/></bindings>");

    FileStamp stamp;
    ASSERT_TRUE(Kel::Native::StampRegularFile(file.c_str(), stamp));
    // A stamp is taken the same way with and without reading the file.
    std::string bytes;
    FileStamp read;
    ASSERT_TRUE(Kel::Native::ReadRegularFile(file.c_str(), 1 << 20, bytes, &read));
    EXPECT_TRUE(read == stamp);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Kel::Native::IsSettled(stamp) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(Kel::Native::IsSettled(stamp));
    FileStamp again;
    ASSERT_TRUE(Kel::Native::StampRegularFile(file.c_str(), again));
    EXPECT_TRUE(again == stamp);

    // Rewritten in place with as many bytes: same file and size, other times.
    folder.Write("bindings.xml", "<bindings><desc val=\"x\" tag=\"y\"/></bindings>");
    ASSERT_TRUE(Kel::Native::StampRegularFile(file.c_str(), again));
    EXPECT_EQ(again.size, stamp.size);
    EXPECT_FALSE(again == stamp);
    EXPECT_FALSE(Kel::Native::IsSettled(again));

    // Anything but a regular file has no stamp.
    EXPECT_FALSE(Kel::Native::StampRegularFile(folder.Path().c_str(), again));
    EXPECT_FALSE(Kel::Native::StampRegularFile(folder.Path("missing").c_str(), again));
    EXPECT_FALSE(Kel::Native::StampRegularFile("", again));
}

#else

TEST(PlainFilesTest, NoStampsSoEveryLookReadsTheFile)
{
    FileStamp stamp;
    EXPECT_FALSE(Kel::Native::StampRegularFile("C:\\windows\\win.ini", stamp));
    EXPECT_FALSE(Kel::Native::IsSettled(Stamp(1, 60)));
}

#endif

} // namespace
