// The counts of a raw run against a plain reader written from the free-format rules: every
// token of a record is a count "v" or "r*v" (a leading "+" allowed, never negative), each
// detector's 1000 start on a new record and the rest of its last record is dropped. Random
// records mix plain counts, repeats, long numbers, signs, separators, blank records and
// tokens that are no count; the reader must give the same sums or the same problem.
#include "reduction/ReductionFiles.h"

#include "tests/reduction/RawRunWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <sstream>

namespace {

// Parses the whole of text as one integer. Since from_chars takes a minus but no plus, a single
// leading plus is stripped first. Empty text, a lone "+", trailing characters as in "5x" or "1.5",
// and values beyond long long all return false. A negative number passes here, so callers check
// the sign.
bool PlainInteger(std::string_view text, long long& value)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// The counts after the header, or the problem ("" when read).
std::string PlainCounts(const std::string& counts, int detectors, std::vector<float>& summed)
{
    std::vector<std::string> lines;
    std::istringstream in(counts);
    for (std::string line; std::getline(in, line);) {
        // getline removes only the newline, so a record ended by "\r\n" would otherwise leave "\r"
        // stuck to its last token and make it no count.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    summed.assign(static_cast<std::size_t>(detectors) * 500, 0.0f);
    std::size_t next = 0;
    for (int d = 1; d <= detectors; ++d) {
        // raw starts empty for each detector while next carries on, which is what drops the unread
        // rest of the previous detector's last record.
        std::vector<unsigned long long> raw;
        while (raw.size() < 1000) {
            if (next == lines.size()) return "the counts of detector " + std::to_string(d) + " end early";
            const std::string& line = lines[next++];
            std::size_t at = 0;
            // Stopping at 1000 also means that tokens after the last needed count are never
            // parsed, so a bad one there is no problem.
            while (raw.size() < 1000) {
                // A run of separators is skipped as one, so " , " yields no empty token and a
                // blank record adds nothing.
                at = line.find_first_not_of(" ,\t", at);
                if (at == std::string::npos) break;
                const std::size_t end = std::min(line.find_first_of(" ,\t", at), line.size());
                const std::string token = line.substr(at, end - at);
                at = end;
                long long repeat = 1, value = 0;
                const auto star = token.find('*');
                // A repeat of zero is rejected but a value of zero is not: "0*5" is no count,
                // while "3*0" gives three zeros.
                const bool good = star == std::string::npos
                                      ? PlainInteger(token, value) && value >= 0
                                      : PlainInteger(std::string_view(token).substr(0, star), repeat) && repeat > 0 &&
                                            PlainInteger(std::string_view(token).substr(star + 1), value) && value >= 0;
                if (!good) return "detector " + std::to_string(d) + ": '" + token + "' is not a count";
                // A repeat is cut at the detector's 1000th count: with 998 held, "5*3" adds two
                // and the other three are lost, not passed to the next detector.
                for (long long r = 0; r < repeat && raw.size() < 1000; ++r)
                    raw.push_back(static_cast<unsigned long long>(value));
            }
        }
        // Raw channels are summed in pairs, 0 and 1 into the first sum, 998 and 999 into the last.
        // Unsigned values matter here: two counts of 9223372036854775807 add up to
        // 18446744073709551614, which fits unsigned but not signed 64 bits.
        for (int k = 0; k < 500; ++k)
            summed[static_cast<std::size_t>(d - 1) * 500 + static_cast<std::size_t>(k)] =
                static_cast<float>(raw[2 * static_cast<std::size_t>(k)] + raw[2 * static_cast<std::size_t>(k) + 1]);
    }
    return "";
}

std::string RandomToken(std::mt19937& random, bool allowBad)
{
    // Not all of these are bad: "+7", "-0", "2*+4" and 9223372036854775807 are counts, while the
    // number one higher no longer fits long long.
    static const char* const kOdd[] = {"+7", "-0", "0*5", "3*", "*3", "2*+4", "12345678901234567890",
                                       "9223372036854775807", "9223372036854775808", "1.5", "x", "-3", "5x", "2*-1"};
    const int kind = static_cast<int>(random() % 20);
    // At most 18 digits always fit long long, so without allowBad every token is a valid count,
    // plain or repeated 1 to 40 times.
    if (kind < 14 || !allowBad) {
        const int digits = static_cast<int>(random() % 18) + 1;
        std::string text;
        for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
        if (kind == 13) return std::to_string(random() % 40 + 1) + "*" + text;
        return text;
    }
    return kOdd[random() % std::size(kOdd)];
}

std::string RandomCounts(std::mt19937& random, int detectors, bool allowBad)
{
    std::string text;
    static const char* const kSeparators[] = {" ", "  ", ",", "\t", " , "};
    // At least 70 records of 14.5 tokens on average, some of them repeats, usually cover a
    // detector's 1000 counts even though the rest of its last record is dropped.
    const int records = detectors * (static_cast<int>(random() % 60) + 70);
    for (int r = 0; r < records; ++r) {
        const int tokens = static_cast<int>(random() % 30);
        for (int t = 0; t < tokens; ++t) {
            text += kSeparators[random() % std::size(kSeparators)];
            text += RandomToken(random, allowBad && random() % 50 == 0);
        }
        text += random() % 10 == 0 ? "\r\n" : "\n";
    }
    return text;
}

TEST(RawRunCounts, RandomRecordsReadAsThePlainReaderReadsThem)
{
    TempDirectory dir;
    std::mt19937 random(57);
    int read = 0, malformed = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int detectors = static_cast<int>(random() % 3) + 1;
        const std::string counts = RandomCounts(random, detectors, trial % 2 == 1);
        rawruns::RunSpec plan;
        // Zero detectors makes RawRunText write the header alone, so the random records follow it
        // directly.
        dir.Write("r01.raw", rawruns::RawRunText(plan, 0) + counts);
        std::vector<float> expected;
        const std::string expectedProblem = PlainCounts(counts, detectors, expected);
        RawRun run;
        std::string problem;
        const std::string path = (dir / "r01.raw").string();
        const RawRunStatus status = ReadRawRun(path, detectors, 0, run, problem);
        if (expectedProblem.empty()) {
            ++read;
            ASSERT_EQ(status, RawRunStatus::Read) << "trial " << trial << ": " << problem;
            ASSERT_EQ(std::vector<float>(run.summed.begin(), run.summed.end()), expected) << "trial " << trial;
        } else {
            ++malformed;
            ASSERT_EQ(status, RawRunStatus::Malformed) << "trial " << trial;
            ASSERT_EQ(problem, "Raw file " + path + ": " + expectedProblem) << "trial " << trial;
        }
    }
    // Guards against a generator change that leaves one outcome hardly tested while the
    // comparisons still pass.
    EXPECT_GT(read, 50);
    EXPECT_GT(malformed, 50);
}

// One reader for a series keeps its storage from run to run: runs of different sizes and
// headers, good and malformed, in random order read as each reads alone.
TEST(RawRunCounts, OneReaderForASeriesReadsEachRunAsAFreshReaderDoes)
{
    TempDirectory dir;
    std::mt19937 random(5701);
    // Declared outside the loop so that storage left by one run, even a malformed one, is there
    // when the next is read.
    RawRunReader series;
    for (int trial = 0; trial < 60; ++trial) {
        const int detectors = static_cast<int>(random() % 4) + 1;
        rawruns::RunSpec plan;
        plan.cycleRecord = random() % 3 != 0;
        plan.monitor = static_cast<float>(random() % 5000 + 1);
        const std::string text = rawruns::RawRunText(plan, 0) + RandomCounts(random, detectors, trial % 3 == 0);
        // Seven names are reused, so trial 7 overwrites the file of trial 0 and the same path
        // comes back with other contents.
        const std::string name = "s" + std::to_string(trial % 7) + ".raw";
        // About a quarter of the files are cut to 0 to 99 percent of their length, which can end
        // them inside the header, inside a token, or leave them empty.
        dir.Write(name, random() % 4 == 0 ? text.substr(0, text.size() * (random() % 100) / 100) : text);
        const std::string path = (dir / name).string();
        RawRun kept, fresh;
        std::string keptProblem, freshProblem;
        const RawRunStatus status = series.Read(path, detectors, 7.0f, kept, keptProblem);
        ASSERT_EQ(status, ReadRawRun(path, detectors, 7.0f, fresh, freshProblem)) << "trial " << trial;
        EXPECT_EQ(keptProblem, freshProblem) << "trial " << trial;
        // After a failed read only the status and the problem text have to agree; the contents of
        // the two runs are not compared.
        if (status != RawRunStatus::Read) continue;
        EXPECT_EQ(kept.header.monitor, fresh.header.monitor);
        EXPECT_EQ(kept.header.countTime, fresh.header.countTime);
        EXPECT_EQ(kept.header.user, fresh.header.user);
        ASSERT_TRUE(kept.summed == fresh.summed) << "trial " << trial;
    }
}

}  // namespace
