/*
 * Finds the ratio of multiple to single scattering for a cylinder of radius R and height H.
 * DoubleScattering first tries a table, read at most once into a shared object, and interpolates
 * in R mu and R/H. Without a table, or outside its range, it integrates the ratio of second to
 * first scattering by nested Gauss-Legendre sums. Either way the ratio is scaled by muSc / mu and
 * put into a polynomial that gives the result. The integrals take lengths multiplied by mu, so
 * their exponentials hold no coefficient.
 */
#include "reduction/DoubleScattering.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <span>
#include <string>

namespace {

// The 9-point Gauss-Legendre rule on [-1, 1], nodes ascending.
constexpr std::array<double, 9> kNodes = {-0.9681602395076261, -0.8360311073266358, -0.6133714327005904,
                                          -0.3242534234038089, 0.0,                 0.3242534234038089,
                                          0.6133714327005904,  0.8360311073266358,  0.9681602395076261};
// The weights add up to 2, the length of [-1, 1], so a sum over another interval needs half its
// length as a factor. The sums below collect these factors in their final divisors.
constexpr std::array<double, 9> kWeights = {0.0812743883615744, 0.1806481606948574, 0.2606106964029354,
                                            0.3123470770400029, 0.3302393550012598, 0.3123470770400029,
                                            0.2606106964029354, 0.1806481606948574, 0.0812743883615744};
constexpr double kPi = 3.14159265358979323846;

// Reads the table file line by line, counting lines for the messages.
class TableReader {
public:
    TableReader(int unit, std::string file) : unit_(unit), file_(std::move(file)) {}
    void Skip(int count)
    {
        for (int k = 0; k < count; ++k) Next();
    }
    // Ten values of 7 columns after 6 unread ones (fewer when `values` is shorter).
    void Values(std::span<float> values)
    {
        const std::string& line = Next();
        if (ReadFormattedFromString(line, "(6X,10F7.4)", values) != 0) Fail(LastReadError());
        for (float v : values)
            if (!std::isfinite(v)) Fail("a value is not a finite number");
    }
    int line() const { return line_; }
    [[noreturn]] void Fail(const std::string& why, int line = 0) const
    {
        ErrorStop("Error reading double-scattering table " + file_ + " line " + std::to_string(line ? line : line_) +
                  ": " + why);
    }

private:
    const std::string& Next()
    {
        // Counted before the read, so that a failure names the line that could not be read.
        ++line_;
        const int status = ReadLine(unit_, text_);
        if (status == kEndOfFile) Fail("the file ends before the table is complete");
        if (status != 0) Fail("the line cannot be read");
        return text_;
    }
    int unit_;
    std::string file_;
    std::string text_;
    int line_ = 0;
};

// The axis values must rise, so that every interval of the interpolation has a width.
void RequireRising(const TableReader& reader, std::span<const float> axis, float before, int firstLine,
                   const char* what)
{
    // Ten values stand on a line, so index 23 is reported at firstLine + 2. The negated comparison
    // also rejects a value that is not a number.
    for (std::size_t k = 0; k < axis.size(); ++k) {
        if (!(axis[k] > before)) reader.Fail(std::string("the values of ") + what + " do not rise", firstLine + static_cast<int>(k / 10));
        before = axis[k];
    }
}

}  // namespace

DoubleScatteringTable& SharedDoubleScatteringTable()
{
    // One table for the whole process; its status keeps later calls from opening the file again.
    static DoubleScatteringTable table;
    return table;
}

// Returns false only when the file does not exist, and then leaves the table as it was; other
// failures end the program. The file holds the X axis, the Y axis and then two lines of ten values
// for each row, with heading lines between them that are skipped.
bool ReadDoubleScatteringTable(const std::string& file, DoubleScatteringTable& table)
{
    const int unit = FreeUnit();
    const int status = OpenRead(unit, file, "");
    if (IsNoSuchFile(status)) return false;
    if (status != 0) ErrorStop("Error reading double-scattering table " + SystemPath(file) + ": the file cannot be opened");
    // Filling a copy keeps the caller's table whole until the checks have passed. The copy also
    // carries over row 0, which the file does not supply and the caller has set to zero.
    DoubleScatteringTable read = table;
    TableReader reader(unit, SystemPath(file));
    for (int first = 1; first <= kTableRows; first += 10)
        reader.Values(std::span<float>(read.X).subspan(static_cast<std::size_t>(first), std::min(10, kTableRows - first + 1)));
    reader.Skip(1);
    for (int first = 1; first <= kTableColumns; first += 10)
        reader.Values(std::span<float>(read.Y).subspan(static_cast<std::size_t>(first), 10));
    reader.Skip(2);
    for (int i = 1; i <= kTableRows; ++i) {
        if (i > 1) reader.Skip(2);
        reader.Values(std::span<float>(read.T[static_cast<std::size_t>(i)]).subspan(1, 10));
        reader.Values(std::span<float>(read.T[static_cast<std::size_t>(i)]).subspan(11, 10));
    }
    CloseUnit(unit);
    // Starting from 0 demands a positive first value, because the interpolation uses X[0] = 0 as
    // the lower edge of its first interval.
    RequireRising(reader, std::span<const float>(read.X).subspan(1), 0.0f, 1, "R mu");
    RequireRising(reader, std::span<const float>(read.Y).subspan(1), -INFINITY, 6, "R/H");
    read.status = DoubleScatteringTable::Status::Loaded;
    read.file = SystemPath(file);
    table = read;
    return true;
}

// Bilinear interpolation on arrays whose data start at index 1. Row 0 serves values below X[1]:
// with X[1] = 0.1 and T[1][k] = 0.02, c = 0.05 gives 0.01. c must not be negative, which is not
// tested here.
bool InterpolateDoubleScattering(const DoubleScatteringTable& table, float c, float q, double& delta)
{
    const auto& X = table.X;
    const auto& Y = table.Y;
    const auto& T = table.T;
    // Written as a negated condition so that a c or q that is not a number also returns false;
    // delta is then left untouched. The upper bounds are also what ends the two searches below.
    if (!(c <= X[kTableRows] && Y[1] <= q && q <= Y[kTableColumns])) return false;
    std::size_t i = 1;
    while (c > X[i]) ++i;
    // Starting at 2 and stepping back leaves j between 1 and kTableColumns - 1, so column j + 1
    // exists even for q equal to Y[1].
    std::size_t j = 2;
    while (q > Y[j]) ++j;
    --j;
    const auto along = [&](std::size_t k) {
        return T[i - 1][k] + (c - X[i - 1]) * (T[i][k] - T[i - 1][k]) / (X[i] - X[i - 1]);
    };
    const float vj = along(j), vj1 = along(j + 1);
    delta = vj + (q - Y[j]) * (vj1 - vj) / (Y[j + 1] - Y[j]);
    return true;
}

// Averages over the cylinder the chance of a second scattering, for a first flight against
// direction alpha, a second against omega and a way out along -x. The sums run over the entry
// height z1, the entry angle psi, the first flight tau and the second flight sigma. omega must be
// a unit vector, and a and b are radius and height in units of 1 / mu.
double SecondScatterAverage(const std::array<double, 3>& omega, double alpha, double a, double b)
{
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    const double ox = omega[0], oy = omega[1], oz = omega[2];
    const double o = ox * ox + oy * oy;
    double h = 0.0;
    for (std::size_t r = 0; r < 9; ++r) {
        const double z1 = (kNodes[r] + 1.0) * b / 2.0;
        for (std::size_t s = 0; s < 9; ++s) {
            const double psi = kNodes[s] * kPi / 2.0 + alpha;
            const double X0 = a * std::cos(psi), Y0 = a * std::sin(psi);
            const double across = X0 * sa - Y0 * ca;
            // Full chord of the first flight through the circle, equal to 2 a cos(alpha - psi).
            const double K = X0 * ca + Y0 * sa + std::sqrt(a * a - across * across);
            const double J = std::cos(alpha - psi);
            for (std::size_t p = 0; p < 9; ++p) {
                const double tau = (kNodes[p] + 1.0) * K / 2.0;
                const double x1 = X0 - tau * ca, y1 = Y0 - tau * sa;
                double Q;
                if (o != 0.0) {
                    const double cross = ox * y1 - oy * x1;
                    // Q is the way to the side wall, cut short if the flight meets an end face
                    // first. With a = 1, b = 2, a start on the axis at z1 = 1 and omega = (0.6, 0,
                    // 0.8), the wall is at 1.667, the height there is -0.333, and Q becomes 1 /
                    // 0.8 = 1.25.
                    Q = (std::sqrt(o * a * a - cross * cross) + ox * x1 + oy * y1) / o;
                    const double height = z1 - oz * Q;
                    // oz is not 0 here: a level flight keeps the height z1, which lies between 0
                    // and b.
                    if (height < 0.0 || height > b) Q = oz > 0.0 ? z1 / oz : (z1 - b) / oz;
                } else {
                    Q = oz > 0.0 ? z1 : b - z1;
                }
                const double weight = kWeights[r] * kWeights[s] * kWeights[p];
                for (std::size_t n = 0; n < 9; ++n) {
                    const double sigma = (kNodes[n] + 1.0) * Q / 2.0;
                    const double x2 = x1 - ox * sigma, y2 = y1 - oy * sigma;
                    const double out = std::sqrt(a * a - y2 * y2) + x2;
                    h = h + weight * kWeights[n] * K * Q * J * std::exp(-(tau + sigma + out));
                }
            }
        }
    }
    // The half lengths b/2, pi/2, K/2 and Q/2 and the factor a of the entry surface, divided by
    // the volume pi a^2 b, leave 1 / (16 a) beside K and Q.
    return h / (16.0 * a);
}

void DoubleScatteringDirect(double a, double b, double& result)
{
    double N = 0.0;
    for (std::size_t p = 0; p < 9; ++p) {
        const double z = kNodes[p];
        const double s = std::sin(std::acos(z));
        for (std::size_t q = 0; q < 9; ++q) {
            const double phi = (kNodes[q] + 1.0) * kPi;
            const std::array<double, 3> omega = {s * std::cos(phi), s * std::sin(phi), z};
            N = N + SecondScatterAverage(omega, kPi / 3.0, a, b) * kWeights[q] * kWeights[p];
        }
    }
    // The half length pi of the phi range divided by the full solid angle 4 pi.
    N = N * 0.25;

    double h = 0.0;
    for (std::size_t k = 0; k < 9; ++k) {
        const double psi = kNodes[k] * kPi / 2.0 + kPi / 3.0;
        // 0.8660254 and 0.5 are the sine and cosine of pi / 3, the angle passed to
        // SecondScatterAverage above. They must change together, or the two averages would belong
        // to different directions.
        const double A = 0.8660254 * std::sin(psi) + 0.5 * std::cos(psi);
        const double v = 0.8660254 * std::cos(psi) - 0.5 * std::sin(psi);
        const double L = a * (std::sqrt(1.0 - v * v) + A);
        for (std::size_t j = 0; j < 9; ++j) {
            const double tau = (kNodes[j] + 1.0) * L / 2.0;
            const double y = a * std::sin(psi) - 0.8660254 * tau;
            const double out = std::sqrt(a * a - y * y) + (a * std::cos(psi) - 0.5 * tau);
            h = h + kWeights[k] * kWeights[j] * L * A * std::exp(-(tau + out));
        }
    }
    // The divisor is the first-scattering average. It needs no height, since both of its flights
    // are level.
    result = N / (h / (4.0 * a));
}

void DoubleScattering(float R, float H, float mu, float muSc, double& result)
{
    DoubleScatteringTable& table = SharedDoubleScatteringTable();
    table.X[0] = 0.0f;
    for (int j = 1; j <= kTableColumns; ++j) table.T[0][static_cast<std::size_t>(j)] = 0.0f;
    // No scattering, no multiple scattering (also for mu = 0, where the ratio below has no value).
    if (muSc == 0.0f) {
        result = 0.0;
        return;
    }
    if (!(std::isfinite(R) && R > 0.0f && std::isfinite(H) && H > 0.0f && std::isfinite(mu) && mu > 0.0f &&
          std::isfinite(muSc)))
        ErrorStop("DoubleScattering: the radius, the height and the attenuation coefficient must be positive "
                  "numbers (R = " + FreeFormatReal(R, true) + ", H = " + FreeFormatReal(H, true) +
                  ", mu = " + FreeFormatReal(mu, true) + ", muSc = " + FreeFormatReal(muSc, true) + ")");

    // A missing file is remembered too, so the search and its message come once and later calls go
    // straight to the integration.
    if (table.status == DoubleScatteringTable::Status::NotRead) {
        std::string file = "doublescattering.dat";
        bool defined = false;
        GetLogical("DOUBLESCATTERING", file, defined, 256);
        if (!defined) file = "doublescattering.dat";
        file = std::string(Stripped(file));
        if (!ReadDoubleScatteringTable(file, table)) {
            table.status = DoubleScatteringTable::Status::Missing;
            table.file = SystemPath(file);
            WriteFree(kScreenUnit, "COMMENT - no double-scattering table " + table.file +
                                       ": multiple scattering is calculated directly");
        }
    }

    const float q = R / H;
    const float c = R * mu;
    double delta = 0.0;
    const bool loaded = table.status == DoubleScatteringTable::Status::Loaded;
    if (!(loaded && InterpolateDoubleScattering(table, c, q, delta))) {
        if (loaded) {
            WriteLine(kScreenUnit, "");
            WriteFree(kScreenUnit, "COMMENT - outside range tabulated: ",
                      "proceeding with calculation of multiple scattering");
            WriteLine(kScreenUnit, "");
        }
        DoubleScatteringDirect(c, static_cast<double>(H) * mu, delta);
    }
    // For D = 0.1 the polynomial gives about 0.10733.
    const double D = static_cast<double>(muSc / mu) * delta;
    result = D + 0.693956559 * D * D + 0.370110165 * D * D * D + 0.160525235 * D * D * D * D +
             0.058706371 * D * D * D * D * D;
}
