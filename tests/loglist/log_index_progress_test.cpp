// The indexing watched from another thread: the bytes read come to the files' size as
// stored (compressed, for gzip), and a stop ends the indexing as a failure of its own.
#include "logs/log_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace vendrel;

// Runs BuildLogIndex with a LogIndexProgress attached and checks what it leaves there. The
// counters are read after the build has returned, when the bytes read must equal the total, also
// for gzip, where both are the compressed size. The stop flag is set before the build begins, so
// the outcome does not depend on timing.
TEST(LogIndexProgress, CountsTheFilesBytesAsStored) {
    const std::string fixtures = VENDREL_LOG_FIXTURES;
    for (const std::string &path : {fixtures + "/captures/pg15_prefix_m/server.log",
                                    fixtures + "/derived/pg15_prefix_m.log.gz"}) {
        LogIndex index;
        LogIndexFailure failure;
        LogIndexProgress progress;
        ASSERT_TRUE(BuildLogIndex({path}, index, failure, {}, LogIndexing::KeepEntries, &progress));
        const uint64_t size = std::filesystem::file_size(path);
        EXPECT_EQ(progress.totalBytes.load(), size) << path;
        EXPECT_EQ(progress.bytesRead.load(), size) << path;
        EXPECT_EQ(index.Entries().size(), 6u) << path;
    }
    // Several files: the sizes of all.
    LogIndex index;
    LogIndexFailure failure;
    LogIndexProgress progress;
    const std::string a = fixtures + "/derived/rotated-a.log",
                      b = fixtures + "/derived/rotated-b.log";
    ASSERT_TRUE(BuildLogIndex({a, b}, index, failure, {}, LogIndexing::KeepEntries, &progress));
    // The total spans the whole set, so a single progress covers one run over several files.
    const uint64_t both = std::filesystem::file_size(a) + std::filesystem::file_size(b);
    EXPECT_EQ(progress.totalBytes.load(), both);
    EXPECT_EQ(progress.bytesRead.load(), both);
}

TEST(LogIndexProgress, AStopEndsTheIndexingAsAFailureOfItsOwn) {
    const std::string fixtures = VENDREL_LOG_FIXTURES;
    const std::string a = fixtures + "/derived/rotated-a.log",
                      b = fixtures + "/derived/rotated-b.log";
    // One file and a set are both tried, since a stop must end either kind of run.
    for (const auto &paths : {std::vector<std::string>{a}, std::vector<std::string>{a, b}}) {
        LogIndex index;
        LogIndexFailure failure;
        LogIndexProgress progress;
        progress.stop = true;
        EXPECT_FALSE(BuildLogIndex(paths, index, failure, {}, LogIndexing::KeepEntries, &progress));
        EXPECT_EQ(failure.message, kLogIndexingStoppedMessage);
        // Nothing indexed is left behind, so a caller cannot take a stopped run for a short log.
        EXPECT_TRUE(index.Entries().empty());
    }
}
