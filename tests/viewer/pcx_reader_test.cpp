// The run-length reader and the scan-line decode.
#include <gtest/gtest.h>

#include <random>

#include "fake_windows.h"
#include "pcx.h"
#include "pcx_files.h"
#include "pcx_simd.h"

using pcx_test::collected_lines;
using pcx_test::encode_runs;
using pcx_test::file_bytes;
using pcx_test::make_header;

namespace {

// Gives each test an empty read buffer and sends the decoded lines to collected_lines instead of
// the bitmap. The reader's position and the consumer are globals, so they are set before each
// test.
class PcxReader : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        // A test that stops in the middle of a block leaves these at its last position, and the
        // next test would then be served bytes of the earlier file.
        read_count = 0;
        read_index = 0;
        collected_lines.clear();
        line_consumer = pcx_test::collect_line;
    }
    // Puts back the consumer that stores into the bitmap, as later tests in the same program may
    // paint.
    void TearDown() override { line_consumer = store_scan_line; }

    // Opens a file holding body alone: what the reader sees after the header.
    HFILE open_data(const std::vector<uint8_t>& body) {
        fake::add_file("data", body);
        return OpenFile("data", nullptr, OF_READ);
    }

    // Decodes body (the data behind a header) as the picture of header.
    int16_t decode(const PcxHeader& header, const std::vector<uint8_t>& body) {
        // The header goes in first because the decode takes its line length and height from this
        // global, and collect_line uses it too.
        pcx_header = header;
        const HFILE file = open_data(body);
        const int16_t result = decode_pcx_rows(file);
        _lclose(file);
        return result;
    }
};

// A count of 0 is a valid pair, so the end of the data shows in the return value and not in the
// count.
struct Pair {
    int value;
    int count;
};

struct RunCase {
    const char* what;
    std::vector<uint8_t> data;
    std::vector<Pair> pairs;  // then -1
};

TEST_F(PcxReader, ReadRunServesValueAndCountPairs) {
    const RunCase cases[] = {
        {"a byte below 192 is a run of one", {0x05, 0xBF}, {{5, 1}, {191, 1}}},
        {"a marker gives its low six bits as the count", {0xC3, 0x07}, {{7, 3}}},
        {"a marker of 192 yields a count of 0", {0xC0, 0x09, 0x01}, {{9, 0}, {1, 1}}},
        {"the byte after a marker is data, whatever it is", {0xC1, 0xC8, 0xFF, 0xFF}, {{200, 1}, {255, 63}}},
        {"a marker as the last byte loses its run", {0x04, 0xC5}, {{4, 1}}},
        {"no data at all", {}, {}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        read_count = 0;
        read_index = 0;
        const HFILE file = open_data(c.data);
        for (const Pair& p : c.pairs) {
            // The preset 0xEE differs from each expected value and count, so an output left
            // unwritten is noticed.
            uint8_t value = 0xEE, count = 0xEE;
            ASSERT_EQ(pcx_read_run(&value, &count, file), 0);
            EXPECT_EQ(value, p.value);
            EXPECT_EQ(count, p.count);
        }
        uint8_t value, count;
        EXPECT_EQ(pcx_read_run(&value, &count, file), -1);
        // Reaching the end must leave the buffer empty, or the next file would begin with
        // leftovers.
        EXPECT_EQ(read_count, 0);
        EXPECT_EQ(read_index, 0);
        _lclose(file);
    }
}

TEST_F(PcxReader, RefillsInBlocksOf4000) {
    std::vector<uint8_t> data(6000, 0x11);
    const HFILE file = open_data(data);
    uint8_t value, count;
    int pairs = 0;
    while (pcx_read_run(&value, &count, file) == 0) ++pairs;
    EXPECT_EQ(pairs, 6000);
    // A short block does not count as the end. After the 2000 bytes a third read is made, and
    // getting nothing from it ends the data.
    const std::vector<fake::Read> expected = {{4000, 4000}, {4000, 2000}, {4000, 0}};
    ASSERT_EQ(fake::reads().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fake::reads()[i].asked, expected[i].asked) << i;
        EXPECT_EQ(fake::reads()[i].got, expected[i].got) << i;
    }
}

TEST_F(PcxReader, MarkerAtTheEndOfABlockTakesItsDataFromTheNext) {
    // With 3999 single bytes ahead of it, the marker uses up the first block, so the refill falls
    // between the marker and its data byte. The count of 4 has to survive that refill.
    std::vector<uint8_t> data(3999, 0x01);
    data.push_back(0xC4);  // byte 3999, the last of the first block
    data.push_back(0x77);
    const HFILE file = open_data(data);
    uint8_t value, count;
    for (int i = 0; i < 3999; ++i) ASSERT_EQ(pcx_read_run(&value, &count, file), 0);
    ASSERT_EQ(pcx_read_run(&value, &count, file), 0);
    EXPECT_EQ(value, 0x77);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(pcx_read_run(&value, &count, file), -1);
}

TEST_F(PcxReader, FailedReadEndsTheDataAndEmptiesTheBuffer) {
    std::vector<uint8_t> data(5000, 0x01);
    data[3999] = 0xC2;  // a marker whose data lies behind the failing read
    // The first block arrives whole and the next read fails. The reader treats this like the end
    // of the file: the run begun by the marker at 3999 is lost and the result is -1.
    fake::fail_reads_from(4000);
    const HFILE file = open_data(data);
    uint8_t value, count;
    for (int i = 0; i < 3999; ++i) ASSERT_EQ(pcx_read_run(&value, &count, file), 0);
    EXPECT_EQ(pcx_read_run(&value, &count, file), -1);
    EXPECT_EQ(read_count, 0);
    EXPECT_EQ(read_index, 0);
}

TEST_F(PcxReader, OneRunFillsThreeLines) {
    // line_length 8 (4 planes of 2 bytes), height 3: (216, 0) is 24 zero bytes.
    ASSERT_EQ(decode(make_header(1, 4, 16, 3), {216, 0}), 0);
    // The marker 216 is 192 + 24, and 24 bytes are exactly three lines of 8.
    ASSERT_EQ(collected_lines.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(collected_lines[r].row, r);
        EXPECT_EQ(collected_lines[r].bytes, std::vector<uint8_t>(8, 0));
    }
}

TEST_F(PcxReader, RunsGoOnAcrossLineEnds) {
    // line_length 3: five A's, then B, C, D.
    ASSERT_EQ(decode(make_header(8, 1, 3, 2), {0xC5, 'A', 'B', 'C', 'D'}), 0);
    // The eight decoded bytes split into AAA, AAB and an unfinished CD, which is not delivered.
    ASSERT_EQ(collected_lines.size(), 2u);
    EXPECT_EQ(collected_lines[0].bytes, (std::vector<uint8_t>{'A', 'A', 'A'}));
    EXPECT_EQ(collected_lines[1].bytes, (std::vector<uint8_t>{'A', 'A', 'B'}));
}

TEST_F(PcxReader, PartialLastLineIsDropped) {
    // Four of the six bytes fill row 0 and the other two never reach the consumer. The result is
    // still 0, as a file that ends early is not an error.
    ASSERT_EQ(decode(make_header(8, 1, 4, 5), {1, 2, 3, 4, 5, 6}), 0);
    ASSERT_EQ(collected_lines.size(), 1u);
    EXPECT_EQ(collected_lines[0].row, 0);
    EXPECT_EQ(collected_lines[0].bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(PcxReader, DataEndingAfterAMarkerKeepsTheCompletedLines) {
    // 0xC7 announces seven bytes but no data byte follows, so it adds nothing to the two full
    // lines.
    ASSERT_EQ(decode(make_header(8, 1, 2, 4), {1, 2, 3, 4, 0xC7}), 0);
    ASSERT_EQ(collected_lines.size(), 2u);
    EXPECT_EQ(collected_lines[1].bytes, (std::vector<uint8_t>{3, 4}));
    EXPECT_EQ(read_count, 0);
}

TEST_F(PcxReader, ZeroRunsYieldNothingAndEscapedBytesYieldOne) {
    // The first pair repeats 0x55 zero times and the second gives 200 once. In the third, the
    // second 0xC0 is the data of a zero run. Taken as a marker instead, it would swallow the 7.
    ASSERT_EQ(decode(make_header(8, 1, 3, 1), {0xC0, 0x55, 0xC1, 200, 0xC0, 0xC0, 7, 8}), 0);
    ASSERT_EQ(collected_lines.size(), 1u);
    EXPECT_EQ(collected_lines[0].bytes, (std::vector<uint8_t>{200, 7, 8}));
}

TEST_F(PcxReader, LinesBeyondTheHeightAreReadAndDropped) {
    // 3000 lines of 4 bytes, of which the header wants 2: 12000 bytes, three blocks.
    std::vector<uint8_t> body;
    for (int i = 0; i < 3000; ++i) body.insert(body.end(), {uint8_t(i), 1, 2, 3});
    ASSERT_EQ(decode(make_header(8, 1, 4, 2), body), 0);
    ASSERT_EQ(collected_lines.size(), 2u);
    EXPECT_EQ(collected_lines[1].row, 1);
    EXPECT_EQ(collected_lines[1].bytes[0], 1);
    ASSERT_FALSE(fake::reads().empty());
    EXPECT_EQ(fake::reads().back().got, 0) << "the file is read to its end";
    EXPECT_EQ(read_count, 0);
    EXPECT_EQ(read_index, 0);

    // The next file starts with an empty buffer: its first pair comes from its own data.
    collected_lines.clear();
    // read_count and read_index are deliberately not reset here, so the second decode depends on
    // what the first one left in them.
    fake::reset();
    ASSERT_EQ(decode(make_header(8, 1, 2, 1), {9, 8}), 0);
    ASSERT_EQ(collected_lines.size(), 1u);
    EXPECT_EQ(collected_lines[0].bytes, (std::vector<uint8_t>{9, 8}));
}

TEST_F(PcxReader, RawPathReadsOneByteAtATimeAndMatchesRunLength) {
    std::vector<uint8_t> pixels;
    // The values include many of 192 and above, such as 0xC7 and 28 x 7 = 196. Run-length data has
    // to escape them, while the raw path must pass them through as plain pixels.
    for (int i = 0; i < 40; ++i) pixels.push_back(uint8_t(i < 20 ? 0xC7 : i * 7));
    PcxHeader header = make_header(8, 1, 8, 5);
    ASSERT_EQ(decode(header, encode_runs(pixels)), 0);
    const std::vector<pcx_test::Line> run_length = collected_lines;
    ASSERT_EQ(run_length.size(), 5u);

    for (uint8_t encoding : {0, 2}) {
        SCOPED_TRACE(int(encoding));
        fake::reset();
        collected_lines.clear();
        header.encoding = encoding;
        ASSERT_EQ(decode(header, pixels), 0);
        ASSERT_EQ(collected_lines.size(), run_length.size());
        for (size_t i = 0; i < run_length.size(); ++i) EXPECT_EQ(collected_lines[i].bytes, run_length[i].bytes);
        // One read for each of the 40 pixels, and a last one that finds the end of the file.
        ASSERT_EQ(fake::reads().size(), pixels.size() + 1);
        for (const fake::Read& r : fake::reads()) EXPECT_EQ(r.asked, 1u);
    }
}

TEST_F(PcxReader, NoScanLineBufferMeansNothingIsRead) {
    pcx_header = make_header(1, 4, 16, 3);
    const HFILE file = open_data({216, 0});
    // First the allocation fails. Then the allocation succeeds and the lock fails, and in that
    // case the block must be given back, which the count of live blocks checks.
    fake::fail_local_alloc(1);
    EXPECT_EQ(decode_pcx_rows(file), -3);
    fake::fail_local_lock(1);
    EXPECT_EQ(decode_pcx_rows(file), -3);
    EXPECT_TRUE(fake::reads().empty());
    EXPECT_EQ(fake::live_local_blocks(), 0);
    EXPECT_TRUE(collected_lines.empty());
}

TEST_F(PcxReader, ScanLineBufferIsFreedAndSizedToTheLine) {
    // Three planes of 6 bytes make 18, although 5 pixels need just 15. The consumer gets the line
    // with its padding.
    ASSERT_EQ(decode(make_header(8, 3, 5, 1, 6), std::vector<uint8_t>(18, 1)), 0);
    EXPECT_EQ(fake::live_local_blocks(), 0);
    ASSERT_EQ(collected_lines.size(), 1u);
    EXPECT_EQ(collected_lines[0].bytes.size(), 18u);
    EXPECT_NE(std::find(fake::log().begin(), fake::log().end(), "LocalAlloc(0x0002, 18)"),
              fake::log().end());
}

// These headers go straight to the decode without check_pcx_header, so it must refuse them by
// itself. 4 x 0x4000 is 65536, one more than the longest line, and would be 0 if kept in 16 bits.
TEST_F(PcxReader, LineLengthsWithoutABufferAreRefused) {
    PcxHeader header = make_header(8, 1, 4, 1);
    header.bytes_per_line = 0;
    EXPECT_EQ(decode(header, {1, 2, 3, 4}), -3);
    header.planes = 4;
    header.bytes_per_line = 0x4000;  // 64 KB
    EXPECT_EQ(decode(header, {1, 2, 3, 4}), -3);
    EXPECT_TRUE(collected_lines.empty());
}

// The decode keeps its buffer position in locals and takes most of the data 64 bytes at
// a time; this compares it, with and without the x86 loops, with lines built from
// pcx_read_run as the steps describe them, over streams that put markers, zero runs,
// runs of one and line ends at block edges.
TEST_F(PcxReader, DecodeMatchesTheStepByStepReader) {
    // The fixed seed gives the same streams on each run, so a failing trial number can be
    // repeated.
    std::mt19937 random(1234);
    // Restores pcx_loops on leaving the test, also when an ASSERT returns early.
    const pcx_test::KeepLoops keep;
    for (int trial = 0; trial < 120; ++trial) {
        SCOPED_TRACE(trial);
        // The three ranges give lines of up to 70, 400 and 3000 bytes, so a 64-byte step may span
        // several lines or lie well inside one.
        const int line_length = 1 + int(random() % (trial % 3 == 0 ? 70 : trial % 3 == 1 ? 400 : 3000));
        const int height = 1 + int(random() % 200);
        std::vector<uint8_t> body(size_t(random() % 20000));
        // Mostly noise as writers encode it (bytes of 192 or more as runs of one), with
        // more or fewer longer runs, zero runs and stray markers; in every fourth trial
        // nearly all of it runs of one, so that whole blocks hold nothing below 192.
        const unsigned run_odds = 2 + random() % 40;
        const bool high_stretches = trial % 4 == 3;
        for (size_t i = 0; i < body.size(); ++i) {
            // One draw picks the branch. The first writes a marker with a count of 0 to 63 and
            // leaves its data byte to the next turn, so that byte may look like a marker too.
            const unsigned r = random();
            if (r % run_odds == 0)
                body[i] = uint8_t(0xC0 | (random() % 64));
            else if ((high_stretches ? r % 32 != 1 : r % 4 == 1) && i + 1 < body.size()) {
                body[i] = 0xC1;
                // Setting the top two bits gives a value from 192 to 255. The check on i + 1 keeps
                // this second byte inside the body.
                body[++i] = uint8_t(0xC0 | random());
            } else
                body[i] = uint8_t(random() % 0xC0);
        }
        const PcxHeader header = make_header(8, 1, line_length, height);

        // The reference.
        pcx_header = header;
        const HFILE file = open_data(body);
        std::vector<pcx_test::Line> expected;
        std::vector<uint8_t> line;
        uint8_t value, count;
        // Reading on to -1, even when all rows are filled, also empties the shared buffer before
        // the decodes below use it.
        while (pcx_read_run(&value, &count, file) == 0) {
            for (int i = 0; i < count; ++i) {
                line.push_back(value);
                if (int(line.size()) == line_length) {
                    // Lines past the height are built and thrown away, and an unfinished last line
                    // stays in line and is never compared.
                    if (int(expected.size()) < height) expected.push_back({int16_t(expected.size()), line});
                    line.clear();
                }
            }
        }
        _lclose(file);

        // The reference is built once for each trial, and each set of loops must give the same
        // rows from the same body.
        for (const pcx_test::Loops& l : pcx_test::runnable_loops()) {
            SCOPED_TRACE(l.name);
            pcx_loops = l.loops;
            collected_lines.clear();
            ASSERT_EQ(decode(header, body), 0);
            ASSERT_EQ(collected_lines.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(collected_lines[i].row, expected[i].row);
                EXPECT_EQ(collected_lines[i].bytes, expected[i].bytes);
            }
            EXPECT_EQ(read_count, 0);
        }
    }
}

}  // namespace
