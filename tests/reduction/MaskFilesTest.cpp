// The mask parameter file: a hand-written file read value by value (free format, reads that
// run over lines, l3 stored as 1024 l3), the written layout checked against hand-formatted
// lines and derived values, a written file read back, and the files the reader refuses.
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "reduction/MaskFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two detectors, nlp 3, nsp 1, nbp 0, ninrow 0 (read as 4). The l values of detector 1 run
// over two lines; detector 2 separates by commas.
const char* const kHandFile =
    "   2  3  1  0  0\t! ndet nlp nsp nbp ninrow\n"
    "   1   7      12.500000   2.00000   0.50000\n"
    "          0.10000E-01  0.20000E-01\n"
    "   0.06 0.3\n"
    "   2.048\n"
    "   errors of l (not read)\n"
    "   0.45 0.002\n"
    "   errors of w\n"
    "   1.5\n"
    "   errors of b\n"
    "   2,0,0.0,3.0,-0.25\n"
    "\n"
    "   0.07,-0.2,0\n"
    "\n"
    "   0.5,0\n"
    "\n"
    "   -1\n"
    "\n"
    " 1 0\n"
    " 1 1 0\n"
    " 1 1\n"
    " 0\n"
    " 0 0\n"
    " 0 0 0\n"
    " 0 0\n"
    " 0\n"
    " 100 900\n"
    "  50 950\n"
    "   derived lines are not read\n";

TEST(MaskParametersRead, TakesEveryValueFromItsPlace)
{
    const MaskParameters p = ReadMaskParameters(kHandFile, "hand.MSK");
    EXPECT_EQ(p.counts.ndet, 2);
    EXPECT_EQ(p.counts.nlp, 3);
    EXPECT_EQ(p.counts.nsp, 1);
    EXPECT_EQ(p.counts.nbp, 0);
    EXPECT_EQ(p.counts.ninrow, 4);
    ASSERT_EQ(p.detectors.size(), 2u);
    const MaskDetector& a = p.detectors[0];
    EXPECT_EQ(a.values, (std::vector<float>{2.0f, 0.5f, 0.06f, 0.3f, 2.048f / 1024, 0.45f, 0.002f, 1.5f}));
    EXPECT_EQ(a.flags, (std::vector<int>{1, 0, 1, 1, 0, 1, 1, 0}));
    EXPECT_EQ(a.x1, 100);
    EXPECT_EQ(a.x2, 900);
    // The results of an earlier fit are not starting values.
    EXPECT_EQ(a.iterations, 0);
    EXPECT_EQ(a.chisq, 0);
    EXPECT_EQ(a.errors, std::vector<float>(8, 0.0f));
    const MaskDetector& b = p.detectors[1];
    EXPECT_EQ(b.values, (std::vector<float>{3.0f, -0.25f, 0.07f, -0.2f, 0.0f, 0.5f, 0.0f, -1.0f}));
    EXPECT_EQ(b.flags, std::vector<int>(8, 0));
    EXPECT_EQ(b.x1, 50);
    EXPECT_EQ(b.x2, 950);
}

MaskParameters OneDetector()
{
    MaskParameters p;
    p.counts.ndet = 1;
    p.counts.nlp = 3;
    p.counts.nsp = 0;
    p.counts.nbp = 1;
    p.counts.ninrow = 4;
    MaskDetector d;
    // Position coefficients and their errors of exact binary fractions, so the fixed form
    // shows them exactly: l3 = 2/1024 is written as 2, its error 2^-18 as 2^-8.
    d.values = {2.0f, 0.5f, 0.0625f, 0.25f, 2.0f / 1024, 0.45f, 1.5f, -0.001f};
    d.errors = {0.01f, 0.02f, 0.00390625f, 0.125f, 0.00390625f / 1024, 0.004f, 0.05f, 1e-5f};
    d.flags = {1, 0, 1, 1, 0, 1, 1, 0};
    d.x1 = 100;
    d.x2 = 900;
    d.iterations = 7;
    d.chisq = 12.5f;
    p.detectors.push_back(d);
    return p;
}

TEST(MaskParametersWrite, LaysOutTheLinesAsFixed)
{
    const std::vector<std::string> lines = SplitLines(FormatMaskParameters(OneDetector()));
    ASSERT_EQ(lines.size(), 1u + 8 + 4 + 1 + 2);
    EXPECT_EQ(lines[0], "   1  3  0  1  4\t! ndet nlp nsp nbp ninrow");
    EXPECT_EQ(lines[1], "    1   7      12.500000   2.00000   0.50000");
    EXPECT_EQ(lines[2], "            0.10000E-01  0.20000E-01");
    EXPECT_EQ(lines[3], "             0.06250000   0.25000000   2.00000000");
    EXPECT_EQ(lines[4], "             0.00390625   0.12500000   0.00390625");
    EXPECT_EQ(lines[5], "            0.45000E+00");
    EXPECT_EQ(lines[7], "            0.15000E+01 -0.10000E-02");
    EXPECT_EQ(lines[9], "  1 0");
    EXPECT_EQ(lines[10], "  1 1 0");
    EXPECT_EQ(lines[11], "  1");
    EXPECT_EQ(lines[12], "  1 0");
    EXPECT_EQ(lines[13], "  100 900");
    // Derived: l2/60; (1024 l1 - l2)/(1 - L3)/60 - 1 = -2.0625; 1 - L3 = -1 with L3 = 2; then the
    // errors sigma(l2)/60, sqrt((60 (q2+1) 1024 s3)^2 + s2^2 + (1024 s1)^2) / (60 (1 - L3)), 1024 s3.
    const double L3 = 2, q2 = (1024 * 0.0625 - 0.25) / (1 - L3) / 60 - 1;
    const double s3 = 0.00390625 / 1024;
    const double s = std::sqrt(std::pow(60 * (q2 + 1) * 1024 * s3, 2) + 0.125 * 0.125 + std::pow(1024 * 0.00390625, 2)) /
                     (60 * (1 - L3));
    EXPECT_EQ(lines[14].substr(0, 13), "            1");
    std::istringstream first(lines[14].substr(13)), second(lines[15]);
    double a = 0, b = 0, c = 0;
    first >> a >> b >> c;
    EXPECT_NEAR(a, 0.25 / 60, 1e-8);
    EXPECT_NEAR(b, q2, 1e-6);
    EXPECT_NEAR(c, 1 - L3, 1e-8);
    EXPECT_EQ(lines[15].substr(0, 13), std::string(13, ' '));
    second >> a >> b >> c;
    EXPECT_NEAR(a, 0.125 / 60, 1e-8);
    EXPECT_NEAR(b, s, 1e-6);
    EXPECT_NEAR(c, 0.00390625, 1e-8);
}

TEST(MaskParametersWrite, ReadsBackTheSameValues)
{
    MaskParameters p = OneDetector();
    p.counts.ndet = 2;
    p.counts.nsp = 5;
    p.counts.nbp = 5;
    p.counts.nlp = 5;
    MaskDetector& d = p.detectors[0];
    d.values = {123.456f, -0.75f, 0.0612345f, 0.31f, 0.00213f, 1.5f, -2.5f, 0.45f, 0.002f, -3e-5f, 1e-6f, 2e-8f,
                1.5f, -0.001f, 2e-6f, 3e-9f, -4e-12f, 5e-15f, -6e-18f};
    d.flags = {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(d.values.size(), 19u);
    d.errors.assign(d.values.size(), 0.001f);
    // Numbers that fill or overflow their fields still read back apart: a chi-square beyond
    // F15.6, chm filling F10.5, a range end of four digits, flags of two characters, a row
    // count of three digits.
    d.chisq = 123456789.0f;
    d.values[1] = 1234.5f;
    d.x2 = 1000;
    d.flags[5] = 10;
    d.flags[6] = -1;
    p.counts.ninrow = 100;
    MaskDetector other = d;
    other.values[0] = 98765.4f;
    other.values[3] = -12345.678f;
    other.x1 = -300;
    other.x2 = 4400;
    p.detectors.push_back(other);
    const MaskParameters back = ReadMaskParameters(FormatMaskParameters(p), "round.MSK");
    EXPECT_EQ(back.counts.ndet, 2);
    EXPECT_EQ(back.counts.nlp, 5);
    EXPECT_EQ(back.counts.ninrow, 100);
    for (std::size_t k = 0; k < 2; ++k) {
        const MaskDetector &w = p.detectors[k], &r = back.detectors[k];
        ASSERT_EQ(r.values.size(), w.values.size());
        for (std::size_t i = 0; i < w.values.size(); ++i) {
            // Fixed form keeps 8 decimals (l3 as 1024 l3), the others 6 significant digits.
            const bool fixed = i >= 2 && i < 7;
            const double tolerance = i == 4 ? 1e-8 / 1024 + 2e-7 * std::fabs(w.values[i]) : fixed ? 1e-8 + 2e-7 * std::fabs(w.values[i])
                                                                  : 1e-5 * std::fabs(w.values[i]) + 1e-30;
            EXPECT_NEAR(r.values[i], w.values[i], tolerance) << "detector " << k + 1 << " value " << i + 1;
        }
        EXPECT_EQ(r.flags, w.flags);
        EXPECT_EQ(r.x1, w.x1);
        EXPECT_EQ(r.x2, w.x2);
    }
}

struct RefusedCase {
    const char* name;
    std::string text;
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << c.name; }

const RefusedCase kRefused[] = {
    {"Empty", "", "Mask parameter file bad.MSK, line 1: the file is empty"},
    {"FourNumbers", "   1  3  0  0\n", "bad.MSK, line 1: the first line must begin with five numbers"},
    {"WordsOnTheFirstLine", "ndet nlp\n", "bad.MSK, line 1: the first line must begin with five numbers"},
    {"ThirteenDetectors", "  13  3  0  0  4\n", "bad.MSK, line 1: ndet 13 is outside 0 to 12"},
    {"TwoPositionCoefficients", "   1  2  0  0  4\n", "nlp 2 is outside 3 to 5"},
    {"SixPositionCoefficients", "   1  6  0  0  4\n", "nlp 6 is outside 3 to 5"},
    {"WidthDegreeSix", "   1  3  6  0  4\n", "nsp 6 is outside 0 to 5"},
    {"NegativeBackgroundDegree", "   1  3  0 -1  4\n", "nbp -1 is outside 0 to 5"},
    {"NegativeRow", "   1  3  0  0 -2\n", "ninrow -2 is negative"},
    {"WordForAValue", "   1  3  0  0  4\n 1 0 0.0 amp 1\n", "bad.MSK, line 2: cannot read amp and chm of detector 1"},
    {"EndsInTheFlags", "   1  3  0  0  4\n1 0 0 1 1\n\n1 2 3\n\n1\n\n1\n\n1 1\n1 1 1\n",
     "ends in the width flags of detector 1"},
    {"EndsBeforeTheRange", "   1  3  0  0  4\n1 0 0 1 1\n\n1 2 3\n\n1\n\n1\n\n1 1\n1 1 1\n1\n1\n",
     "ends in the fitting range of detector 1"},
};

class MaskParametersRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MaskParametersRefused, StopWithAMessageNamingFileAndLine)
{
    const RefusedCase& c = GetParam();
    testing::internal::CaptureStdout();
    int status = -1;
    try {
        ReadMaskParameters(c.text, "bad.MSK");
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    FlushUnit(kScreenUnit);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(MaskFiles, MaskParametersRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
