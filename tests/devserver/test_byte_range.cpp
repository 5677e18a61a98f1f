/*
 * Checks how a Range header is resolved against a file size: to a partial answer with inclusive
 * first and last offsets, to an unsatisfiable one, or to the whole file.
 */
#include "devserver/byte_range.h"

#include <gtest/gtest.h>

namespace devserver {
namespace {

struct RangeCase {
    const char* header;
    RangeRequest kind;
    uint64_t first;
    uint64_t last;
};

TEST(ByteRange, ReadsOneRangeAgainstTheFileSize) {
    // For 1000 bytes the last offset is 999, so "10-5000" is cut to 10..999. "-10" means the final
    // ten bytes, 1000 - 10 = 990 onwards, and "-5000" starts at 0. Several ranges, a reversed
    // range, another unit or a malformed number fall back to the whole file.
    const RangeCase cases[] = {
        {"bytes=0-99", RangeRequest::Partial, 0, 99},
        {"bytes=999-", RangeRequest::Partial, 999, 999},  // the download engine's resume form
        {"bytes=10-5000", RangeRequest::Partial, 10, 999},
        {"bytes=-10", RangeRequest::Partial, 990, 999},
        {"bytes=-5000", RangeRequest::Partial, 0, 999},
        {"bytes=1000-", RangeRequest::Unsatisfiable, 0, 0},
        {"bytes=-0", RangeRequest::Unsatisfiable, 0, 0},
        {"bytes=0-1,5-6", RangeRequest::Whole, 0, 0},
        {"bytes=5-1", RangeRequest::Whole, 0, 0},
        {"items=0-1", RangeRequest::Whole, 0, 0},
        {"bytes=x-", RangeRequest::Whole, 0, 0},
    };
    for (const RangeCase& c : cases) {
        ByteRange range;
        EXPECT_EQ(ParseRangeHeader(c.header, 1000, range), c.kind) << c.header;
        // The offsets are compared only for partial answers; in the other rows the zeros are
        // fillers.
        if (c.kind != RangeRequest::Partial) continue;
        EXPECT_EQ(range.first, c.first) << c.header;
        EXPECT_EQ(range.last, c.last) << c.header;
    }
}

TEST(ByteRange, NothingOfAnEmptyFileIsSatisfiable) {
    ByteRange range;
    EXPECT_EQ(ParseRangeHeader("bytes=0-", 0, range), RangeRequest::Unsatisfiable);
    EXPECT_EQ(ParseRangeHeader("bytes=-1", 0, range), RangeRequest::Unsatisfiable);
}

}  // namespace
}  // namespace devserver
