// CellScope's resampler and numerical companions against closed forms, and its file-name
// routines on names worked out by hand and on a directory tree made for the test.
#include "fileio_WIN/Units.h"
#include "tests/support/ConsoleCapture.h"
#include "viewer/FileNames.h"
#include "viewer/Resampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>

namespace {

// ---- hypotenuse and powers

struct HypotenuseCase {
    // Becomes part of the test's name, so it must be unique within the table and consist of
    // letters, digits and underscores.
    std::string name;
    float a, b, expected;
};

class CellScopeHypotenuse : public testing::TestWithParam<HypotenuseCase> {};

// Squaring directly would fail at both ends of the float range: 3e30 squared is 9e60, beyond the
// largest float of about 3.4e38, and 3e-30 squared is 9e-60, which becomes 0. Zeros guards the
// case where scaling by the larger argument would divide by zero.
TEST_P(CellScopeHypotenuse, WithoutOverflow)
{
    EXPECT_FLOAT_EQ(Hypotenuse(GetParam().a, GetParam().b), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeHypotenuse,
                         testing::Values(HypotenuseCase{"ThreeFour", 3, 4, 5}, HypotenuseCase{"Zeros", 0, 0, 0},
                                         HypotenuseCase{"Negative", -5, 12, 13}, HypotenuseCase{"OneZero", 0, -2, 2},
                                         HypotenuseCase{"Huge", 3e30f, 4e30f, 5e30f},
                                         HypotenuseCase{"Tiny", 3e-30f, 4e-30f, 5e-30f}),
                         [](const testing::TestParamInfo<HypotenuseCase>& info) { return info.param.name; });

// The size of the vector sets how many powers are written, beginning with x to the power 0. Powers
// of two are exact in float, so plain equality is right here.
TEST(CellScopePowerBasis, RisingPowers)
{
    std::vector<float> p(4);
    PowerBasis(-2, p);
    EXPECT_EQ(p, (std::vector<float>{1, -2, 4, -8}));
}

// ---- polint

struct PolintCase {
    std::string name;
    // At least four points are needed: through fewer, the polynomial would not have to be the
    // cubic.
    std::vector<float> x;
    float at;
    float expected;
};

class CellScopePolint : public testing::TestWithParam<PolintCase> {};

// Through points of y = x^3 - 2x + 1 the interpolating polynomial of degree >= 3 is the cubic.
TEST_P(CellScopePolint, ReproducesTheCubic)
{
    std::vector<float> y;
    // The ordinates are computed here, so a case gives only abscissae and the value worked by
    // hand, for example 3.375 - 3 + 1 = 1.375 at 1.5.
    for (float x : GetParam().x) y.push_back(x * x * x - 2 * x + 1);
    float value = 0, dy = 0;
    int flag = 0;
    polint(GetParam().x, y, GetParam().at, value, dy, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_NEAR(value, GetParam().expected, 1e-4f);
}

// The cases also ask for a value outside the points (at -1: -1 + 2 + 1 = 2), exactly at a point,
// and from abscissae in no order, so sorted input must not become a condition.
INSTANTIATE_TEST_SUITE_P(CellScope, CellScopePolint,
                         testing::Values(PolintCase{"Inside", {0, 1, 2, 3}, 1.5f, 1.375f},
                                         PolintCase{"AtANode", {0, 1, 2, 3}, 2, 5},
                                         PolintCase{"Outside", {0, 1, 2, 3}, -1, 2},
                                         PolintCase{"FivePoints", {-2, -1, 0.5f, 1, 3}, 0.25f, 0.515625f},
                                         PolintCase{"Unordered", {3, 0, 2, 1}, 2.5f, 11.625f}),
                         [](const testing::TestParamInfo<PolintCase>& info) { return info.param.name; });

TEST(CellScopePolint, LineThroughTwoPointsAndItsErrorEstimate)
{
    // Through (1, 2) and (3, 6): y = 2x; from the nearer point 1 the correction is 2 (x - 1).
    float value = 0, dy = 0;
    int flag = 0;
    // The value at the nearer point is 2, and the correction 2 x (1.5 - 1) = 1 brings it to 3. dy
    // reports that last correction.
    polint(std::vector<float>{1, 3}, std::vector<float>{2, 6}, 1.5f, value, dy, flag);
    EXPECT_FLOAT_EQ(value, 3);
    EXPECT_FLOAT_EQ(dy, 1);
}

// With the abscissa 1 given twice, a difference used as a divisor is zero. The routine must set
// the flag and leave finite numbers rather than an infinity or NaN.
TEST(CellScopePolint, EqualAbscissaeReportAndStayFinite)
{
    // The input the routine will read while it waits: one line with text, then an empty one.
    ConsoleCapture console("again\n\n");
    float value = -1, dy = -1;
    int flag = 0;
    polint(std::vector<float>{1, 1, 2}, std::vector<float>{1, 2, 3}, 1.5f, value, dy, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_TRUE(std::isfinite(dy));
    // A typed line writes the message again; the empty line goes on.
    EXPECT_EQ(console.Screen(), " failure in polint\n Press ENTER to continue\n failure in polint\n"
                                " Press ENTER to continue\n");
}

// ---- singular value decomposition

TEST(CellScopeSvd, SingularValuesAndOrthogonalFactors)
{
    // A^T A = [[5, 1], [1, 5]]: singular values sqrt(6) and 2.
    SmallMatrix a(3, 2);
    // Kept apart from a, because svdcmp overwrites a with the left factor and the product at the
    // end is compared with the original.
    const float values[3][2] = {{2, 0}, {1, 1}, {0, 2}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) a(i, j) = values[i][j];
    std::vector<float> w;
    SmallMatrix v;
    int flag = 0;
    svdcmp(a, w, v, flag);
    EXPECT_EQ(flag, 0);
    // The order of the singular values is not part of the check. A copy is sorted, because w must
    // stay matched to the columns of a and v for the product below.
    std::vector<float> sorted = w;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[0], 2.0f, 1e-5f);
    EXPECT_NEAR(sorted[1], std::sqrt(6.0f), 1e-5f);
    for (int p = 0; p < 2; ++p)
        for (int q = 0; q < 2; ++q) {
            // Dot products of columns p and q in each factor: 1 for a column with itself, 0 for
            // two different ones.
            float uu = 0, vv = 0;
            for (int i = 0; i < 3; ++i) uu += a(i, p) * a(i, q);
            for (int i = 0; i < 2; ++i) vv += v(i, p) * v(i, q);
            EXPECT_NEAR(uu, p == q ? 1 : 0, 1e-5f);
            EXPECT_NEAR(vv, p == q ? 1 : 0, 1e-5f);
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            // Multiplies the factors back, a times diag(w) times v transposed. This catches a
            // wrong sign or a wrong pairing of columns, which the checks on each factor alone
            // would let pass.
            float product = 0;
            for (int k = 0; k < 2; ++k) product += a(i, k) * w[static_cast<std::size_t>(k)] * v(j, k);
            EXPECT_NEAR(product, values[i][j], 1e-5f);
        }
}

// With both factors the identity, the solution is b divided by w: 3 / 2 = 1.5 for the first
// unknown. The second would be 5 / 0 and must come out as 0. x starts at -1, so that 0 has to be
// written.
TEST(CellScopeSvd, ZeroSingularValuesAreLeftOut)
{
    SmallMatrix u(2, 2), v(2, 2);
    u(0, 0) = u(1, 1) = v(0, 0) = v(1, 1) = 1;
    std::vector<float> x(2, -1);
    SolveSvd(u, std::vector<float>{2, 0}, v, std::vector<float>{3, 5}, x);
    EXPECT_EQ(x, (std::vector<float>{1.5f, 0}));
}

// Coefficients are listed from the constant term upwards, and their number sets the degree fitted:
// two for a line, one for the mean. chi2 is the plain sum of squared residuals, without weights.
struct FitCase {
    std::string name;
    std::vector<float> x, y;
    std::vector<float> coefficients;
    float chi2;
};

class CellScopeFit : public testing::TestWithParam<FitCase> {};

TEST_P(CellScopeFit, LeastSquaresCoefficients)
{
    const FitCase& c = GetParam();
    std::vector<float> coefficients(c.coefficients.size());
    // No sum of squares can be -1, so a result that was never written would show.
    float chi2 = -1;
    int flag = 0;
    FitPolynomialSvd(c.x, c.y, coefficients, chi2, flag);
    EXPECT_EQ(flag, 0);
    for (std::size_t k = 0; k < coefficients.size(); ++k) EXPECT_NEAR(coefficients[k], c.coefficients[k], 2e-4f) << k;
    // For Regression the residuals give 0.01 + 0.04 + 0.49 + 0.16 = 0.7.
    EXPECT_NEAR(chi2, c.chi2, 2e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeFit,
    testing::Values(
        // Exact line.
        FitCase{"Line", {0, 1, 2, 3, 4}, {2, 1, 0, -1, -2}, {2, -1}, 0},
        // Regression by hand: slope Sxy / Sxx = 4.5 / 5, intercept 1.25 - 0.9 x 1.5; residuals 0.1, 0.2, -0.7, 0.4.
        FitCase{"Regression", {0, 1, 2, 3}, {0, 1, 1, 3}, {-0.1f, 0.9f}, 0.7f},
        // Exact parabola 1 + 2x + 3x^2.
        FitCase{"Parabola", {-1, 0, 1, 2, 3}, {2, 1, 6, 17, 34}, {1, 2, 3}, 0},
        // The mean of 1, 2, 6 with squared deviations 4, 1, 9.
        FitCase{"Constant", {5, 6, 7}, {1, 2, 6}, {3}, 14}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

// ---- resampling

struct ResampleCase {
    std::string name;
    float width;
    int q;
};

class CellScopeResample : public testing::TestWithParam<ResampleCase> {};

// Data of y = 1 + 2x + 3x^2 at x = 0..10; any local polynomial of degree >= 2 gives it back on
// the grid x = 0.5, 1.5, ... (a narrow window interpolates, a wide one fits).
TEST_P(CellScopeResample, AQuadraticComesBackOnTheGrid)
{
    std::vector<float> x, y;
    for (int i = 0; i <= 10; ++i) {
        x.push_back(static_cast<float>(i));
        y.push_back(1 + 2.0f * i + 3.0f * i * i);
    }
    // Two places more than the ten grid points needed, filled with a marker so that writing past
    // klast is noticed.
    std::vector<float> out(12, -99);
    int kfirst = 0, klast = 0, flag = 0;
    ResampleLocalPolynomial(x, y, 0.5f, 1.0f, out, kfirst, klast, GetParam().q, GetParam().width, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(kfirst, 1);   // ceiling(-0.5) + 1
    EXPECT_EQ(klast, 10);   // floor(9.5) + 1
    // k counts from 1: point k is at 0.5 + (k - 1) and is stored in out[k - 1], so k = 10 is x =
    // 9.5.
    for (int k = kfirst; k <= klast; ++k) {
        const float at = 0.5f + static_cast<float>(k - 1);
        // The tolerance grows with x as the values do, since float errors are relative: at 9.5 the
        // value is 290.75 and about 0.18 is allowed.
        EXPECT_NEAR(out[static_cast<std::size_t>(k - 1)], 1 + 2 * at + 3 * at * at, 2e-3f * (1 + at * at)) << k;
    }
    EXPECT_EQ(out[10], -99);
    EXPECT_EQ(out[11], -99);
}

INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeResample,
                         testing::Values(ResampleCase{"NarrowWindowInterpolates", 1.0f, 2},
                                         ResampleCase{"WideWindowFits", 6.0f, 2},
                                         ResampleCase{"CubicThroughNarrow", 0.5f, 3}),
                         [](const testing::TestParamInfo<ResampleCase>& info) { return info.param.name; });

TEST(CellScopeResample, GridLimitsAndTooFewPoints)
{
    // Both points lie on y = 2x + 1, which gives the 7 expected at x = 3 below.
    const std::vector<float> x{2, 3}, y{5, 7};
    std::vector<float> out(3, 0);
    int kfirst = 0, klast = 0, flag = 0;
    // Grid 0, 1.5, 3, 4.5: points 2..3 hold k = 3 (x = 3) only; two points cannot carry degree 2.
    ResampleLocalPolynomial(x, y, 0, 1.5f, out, kfirst, klast, 2, 0.1f, flag);
    // The limits are set even though the fit fails. Grid points 1 and 2 (x = 0 and 1.5) lie before
    // the data and point 4 (x = 4.5) after it.
    EXPECT_EQ(kfirst, 3);
    EXPECT_EQ(klast, 3);
    EXPECT_EQ(flag, 1);
    // Degree 1 on the same grid: the line through both points at x = 3.
    flag = 0;
    ResampleLocalPolynomial(x, y, 0, 1.5f, out, kfirst, klast, 1, 0.1f, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_FLOAT_EQ(out[2], 7);
}

// ---- file names

struct SplitNameCase {
    std::string name;
    std::string text;
    // Counted from 1 with both ends included; a pair of zeros means that the part is absent.
    std::array<int, 8> positions;  // drive, directory, name, extension (start, end)
};

class CellScopeSplitFileName : public testing::TestWithParam<SplitNameCase> {};

TEST_P(CellScopeSplitFileName, Positions)
{
    const FileNameParts p = SplitFileName(GetParam().text);
    const std::array<int, 8> got{p.driveStart,     p.driveEnd,  p.directoryStart,  p.directoryEnd,
                                 p.nameStart,      p.nameEnd,   p.extensionStart,  p.extensionEnd};
    EXPECT_EQ(got, GetParam().positions);
}

// In the Windows case the drive "C:" is 1 to 2, the directory 3 to 11 with both outer separators,
// the name 12 to 15 and the extension 17 to 19; the dot at 16 belongs to neither. Only the last
// dot after the directory divides, so "a.b.c" is named "a.b" and the dot in "dir.d/" does not
// count. A dot with nothing behind it gives no extension, yet is left out of the name.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeSplitFileName,
    testing::Values(SplitNameCase{"Windows", "C:\\dir\\sub\\file.txt", {1, 2, 3, 11, 12, 15, 17, 19}},
                    SplitNameCase{"BlanksAround", "  file  ", {0, 0, 0, 0, 3, 6, 0, 0}},
                    SplitNameCase{"Unix", "/home/u/a.b.c", {0, 0, 1, 8, 9, 11, 13, 13}},
                    SplitNameCase{"DotInTheDirectory", "dir.d/file", {0, 0, 1, 6, 7, 10, 0, 0}},
                    SplitNameCase{"TrailingDot", "file.", {0, 0, 0, 0, 1, 4, 0, 0}},
                    SplitNameCase{"DirectoryOnly", "C:\\dir\\", {1, 2, 3, 7, 0, 0, 0, 0}},
                    SplitNameCase{"OldStyleDirectory", "DISK:[A.B]X.Y", {1, 5, 6, 10, 11, 11, 13, 13}},
                    SplitNameCase{"Blank", "    ", {0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<SplitNameCase>& info) { return info.param.name; });

struct PathCase {
    std::string name;
    std::string path;
    std::string moved;
    // Separator is the position, from 1, of the last separator, and length leaves out trailing
    // blanks; both refer to the path after it was moved.
    int separator, length, error;
};

class CellScopeCheckPath : public testing::TestWithParam<PathCase> {};

TEST_P(CellScopeCheckPath, SeparatorLengthAndBlanks)
{
    // A copy, because the routine shifts the text in place and the case itself is constant.
    std::string path = GetParam().path;
    int separator = -1, length = -1, error = 0;
    CheckPathName(path, separator, length, error);
    EXPECT_EQ(separator, GetParam().separator);
    EXPECT_EQ(length, GetParam().length);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(path, GetParam().moved);
}

// "  /a/b/c  " loses its leading blanks and keeps its trailing ones: last separator at 5, length
// 6. A blank inside gives error 1 with both numbers 0, though the text is moved all the same. A
// wholly blank path also gives zeros, but is no error.
INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeCheckPath,
                         testing::Values(PathCase{"Blank", "   ", "   ", 0, 0, 0},
                                         PathCase{"Moved", "  /a/b/c  ", "/a/b/c  ", 5, 6, 0},
                                         PathCase{"BlankInside", " /a/b c", "/a/b c", 0, 0, 1},
                                         PathCase{"NoSeparator", "file", "file", 0, 4, 0},
                                         PathCase{"Backslash", "C:\\x\\y", "C:\\x\\y", 5, 6, 0}),
                         [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST(CellScopeListFiles, WalksMatchingDirectoriesWithModificationTimes)
{
    TempDirectory dir;
    std::filesystem::create_directories(dir / "b" / "c");
    std::filesystem::create_directories(dir / "empty");
    dir.Write("z.txt", "1");
    dir.Write("a.txt", "1");
    dir.Write("b/x.dat", "1");
    dir.Write("b/c/y.txt", "1");
    struct stat info {};
    // Taken after the files are written, so it is the time the listing should report for a.txt.
    ASSERT_EQ(::stat((dir / "a.txt").c_str(), &info), 0);
    const long long stamp = info.st_mtime;
    TempDirectory elsewhere;  // the listing is written outside the tree it lists
    const std::string out = (elsewhere / "list.txt").string();
    const int unit = 41;
    ASSERT_EQ(OpenUnit(unit, out, OpenMode::WriteReplace), 0);
    // Starts at 10 to show that the routine adds to the count and does not reset it.
    int count = 10;
    // With 0 as the last argument only names are written. Files of a directory come in name order
    // before those of its subdirectories, and "empty" adds neither a line nor a count.
    ListFilesRecursive(unit, dir.path().string() + "/*", count, 0);
    // The same unit and count go on. The pattern matches a.txt alone, and the 1 asks for a line of
    // times after the name.
    ListFilesRecursive(unit, dir.path().string() + "/a*", count, 1);
    // Closed before the listing is read back, so that all of its text is in the file.
    CloseUnit(unit);
    const std::string d = dir.path().string() + "/";
    EXPECT_EQ(count, 10 + 4 + 1);
    // The last line holds the modification time twice, each preceded by a blank.
    EXPECT_EQ(elsewhere.Read("list.txt"), d + "a.txt\n" + d + "z.txt\n" + d + "b/x.dat\n" + d + "b/c/y.txt\n" + d +
                                        "a.txt\n " + std::to_string(stamp) + " " + std::to_string(stamp) + "\n");
}

}  // namespace
