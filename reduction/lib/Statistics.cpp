/*
 * Numerical routines for least-squares fitting: a strided dot product, a Cholesky solver and
 * inverter, error and gamma functions, the chi-square tail probability and a Gaussian random
 * number. MA10 factors, substitutes and inverts in place through DotProduct, while SA01A picks a
 * method by argument range and draws on ErrorFunction and the gamma recursion. The message units
 * and the last failing column live in one settings object that MA10 and SA01A reach through
 * FitMessages. Failures come back as IFAIL, IER or a substitute value, but array or dimension
 * errors in DotProduct and MA10 go to ErrorStop.
 */
#include "reduction/Statistics.h"

#include "config/Numerics.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

FitMessageSettings& FitMessages()
{
    // One instance for the whole program, built on the first call; a change made through the
    // returned reference is seen by later calls.
    static FitMessageSettings settings;
    return settings;
}

namespace {

// Index of the element reached by `count` steps of `increment` from the first one, for the
// bounds check before a strided loop.
std::size_t StridedExtent(int count, int increment)
{
    // count must be at least 1: a zero count would turn -1 into a huge unsigned value. DotProduct
    // returns early for N <= 0 for this reason too.
    return static_cast<std::size_t>(count - 1) * static_cast<std::size_t>(std::abs(increment));
}

void RequireSpan(std::size_t size, std::size_t needed, const char* routine, const char* array)
{
    if (size < needed)
        ErrorStop(std::string(routine) + ": array " + array + " holds " + std::to_string(size) +
                  " elements, fewer than the " + std::to_string(needed) + " its counts reach");
}

}  // namespace

float DotProduct(int N, std::span<const float> X, int INCX, std::span<const float> Y, int INCY)
{
    if (N <= 0) return 0.0f;
    RequireSpan(X.size(), StridedExtent(N, INCX) + 1, "DotProduct", "X");
    RequireSpan(Y.size(), StridedExtent(N, INCY) + 1, "DotProduct", "Y");
    // A negative increment starts at the far end and walks back to element 0: N = 3 with INCX = -2
    // visits 4, 2, 0.
    long ix = INCX >= 0 ? 0 : static_cast<long>(N - 1) * -INCX;
    long iy = INCY >= 0 ? 0 : static_cast<long>(N - 1) * -INCY;
    float sum = 0.0f;
    for (int k = 0; k < N; ++k) {
        sum += X[static_cast<std::size_t>(ix)] * Y[static_cast<std::size_t>(iy)];
        ix += INCX;
        iy += INCY;
    }
    return sum;
}

namespace {

// Column-major element (i, j), both from 1.
class ColumnMajor {
public:
    ColumnMajor(std::span<float> data, int leading) : data_(data), leading_(leading) {}
    // Neither this nor From checks bounds; MA10 checks the whole array once before it builds the
    // views. The reference is writable even through a const view, so InvertFromFactor can take a
    // const reference.
    float& operator()(int i, int j) const { return data_[Index(i, j)]; }
    // The elements from (i, j) on, for a strided dot product.
    std::span<const float> From(int i, int j) const { return data_.subspan(Index(i, j)); }
    int leading() const { return leading_; }

private:
    std::size_t Index(int i, int j) const
    {
        return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(leading_);
    }
    std::span<float> data_;
    int leading_;
};

// Reports a pivot that is not positive. The column is recorded even when no message unit is set,
// and MA10 resets it to 0 on success.
void MA10Failure(int column, int& IFAIL)
{
    FitMessageSettings& shared = FitMessages();
    if (shared.MA10MessageUnit > 0)
        WriteLine(shared.MA10MessageUnit, " MA10 HAS BEEN GIVEN A MATRIX THAT IS NOT POSITIVE DEFINITE");
    IFAIL = 1;
    shared.MA10FailColumn = column;
}

// The inverse of A from its factor U (upper triangle, diagonal included), into both triangles.
void InvertFromFactor(const ColumnMajor& a, int N)
{
    // The reciprocals come first because the column loop below multiplies by the inverted
    // diagonal. For U = (2 1; 0 2) they are 0.5 and 0.5, and the entry above the diagonal becomes
    // -(0.5 * 1) * 0.5 = -0.25.
    for (int i = 1; i <= N; ++i) a(i, i) = 1.0f / a(i, i);
    // U is inverted column by column; an entry is read before it is overwritten.
    for (int j = 2; j <= N; ++j)
        for (int i = 1; i < j; ++i) {
            float sum = 0.0f;
            // a(i, k) is already inverted, as its column k is below j, while a(k, j) is still the
            // factor. Running i upwards keeps the latter true.
            for (int k = i; k < j; ++k) sum += a(i, k) * a(k, j);
            a(i, j) = -sum * a(j, j);
        }
    // A^-1 = U^-1 U^-T in the lower triangle; column j reads rows j.. of U^-1 only.
    for (int j = 1; j <= N; ++j)
        for (int i = j; i <= N; ++i) a(i, j) = DotProduct(N - i + 1, a.From(i, i), a.leading(), a.From(j, i), a.leading());
    // The upper triangle still holds U^-1 here; copying the lower one over it completes the
    // symmetric inverse.
    for (int j = 2; j <= N; ++j)
        for (int i = 1; i < j; ++i) a(i, j) = a(j, i);
}

}  // namespace

// Solves A X = B for M right-hand sides and inverts A, reading only the lower triangle and
// diagonal of A on entry. JOB = 0 solves only, JOB > 0 solves and then inverts, and JOB < 0 with N
// > 1 takes the upper triangle as an existing factor and only inverts. B is replaced by the
// solution. After a failed pivot, A and B may already be partly overwritten.
void MA10(std::span<float> A, std::span<float> B, int N, int M, int& IFAIL, int JOB, int IA, int IB)
{
    FitMessageSettings& shared = FitMessages();
    if (N < 1) {
        IFAIL = 0;
        shared.MA10FailColumn = 0;
        return;
    }
    if (IA < N) ErrorStop("MA10: leading dimension " + std::to_string(IA) + " is below the order " + std::to_string(N));
    RequireSpan(A.size(), static_cast<std::size_t>(IA) * static_cast<std::size_t>(N - 1) + N, "MA10", "A");
    // Order 1 counts as solving whatever JOB is, since its branch below scales B in either case.
    const bool solving = JOB >= 0 || N == 1;
    if (solving && M > 0) {
        if (IB < N) ErrorStop("MA10: leading dimension " + std::to_string(IB) + " is below the order " + std::to_string(N));
        RequireSpan(B.size(), static_cast<std::size_t>(IB) * static_cast<std::size_t>(M - 1) + N, "MA10", "B");
    }
    const ColumnMajor a(A, IA), b(B, std::max(IB, 1));

    if (N == 1) {
        // Written as a negated comparison so that NaN fails as well.
        if (!(a(1, 1) > 0.0f)) return MA10Failure(1, IFAIL);
        // JOB = 0 leaves A(1,1) itself in place, not its square root, so a later call with
        // negative JOB can still take the plain reciprocal.
        if (JOB == 0) {
            for (int j = 1; j <= M; ++j) b(1, j) = b(1, j) / a(1, 1);
        } else {
            a(1, 1) = 1.0f / a(1, 1);
            for (int j = 1; j <= M; ++j) b(1, j) = b(1, j) * a(1, 1);
        }
        IFAIL = 0;
        shared.MA10FailColumn = 0;
        return;
    }

    if (JOB >= 0) {
        // The factor is built in the upper triangle, so the lower one is mirrored there first.
        for (int j = 1; j < N; ++j)
            for (int i = j + 1; i <= N; ++i) a(j, i) = a(i, j);
        for (int i = 1; i <= N; ++i) {
            // Row i of U needs only the rows above it. For A = (4 2; 2 5) the first row is 2, 1
            // and the second pivot is 5 - 1 * 1 = 4, giving a diagonal of 2.
            const float pivot = a(i, i) - DotProduct(i - 1, a.From(1, i), 1, a.From(1, i), 1);
            if (!(pivot > 0.0f)) return MA10Failure(i, IFAIL);
            const float diagonal = std::sqrt(pivot);
            a(i, i) = diagonal;
            for (int j = i + 1; j <= N; ++j)
                a(i, j) = (a(i, j) - DotProduct(i - 1, a.From(1, i), 1, a.From(1, j), 1)) / diagonal;
            // Forward substitution with U^T goes along with the factorization, as row i of B needs
            // only the column of U just finished.
            for (int j = 1; j <= M; ++j)
                b(i, j) = (b(i, j) - DotProduct(i - 1, a.From(1, i), 1, b.From(1, j), 1)) / diagonal;
        }
        for (int j = 1; j <= M; ++j)
            for (int i = N; i >= 1; --i) {
                // Back substitution from the last row up. At i = N there is nothing to subtract,
                // and a view from column N + 1 could start beyond the array.
                const float later = i < N ? DotProduct(N - i, a.From(i, i + 1), IA, b.From(i + 1, j), 1) : 0.0f;
                b(i, j) = (b(i, j) - later) / a(i, i);
            }
        if (JOB == 0) {
            IFAIL = 0;
            shared.MA10FailColumn = 0;
            return;
        }
    }
    InvertFromFactor(a, N);
    IFAIL = 0;
    shared.MA10FailColumn = 0;
}

// Evaluates 1 - 1/p^16 for |x| and restores the sign, as the function is odd. For x = 1, p is
// about 1.12255 and p^16 about 6.36, giving 0.843. If p overflows, 1/p is 0 and the result is 1.
float ErrorFunction(float x)
{
    if (x == 0.0f) return 0.0f;
    const float t = std::fabs(x);
    float p = 1.0f + t * (0.070523076f + t * (0.04228201f + t * (0.009270527f +
                     t * (0.0001520143f + t * (0.0002765672f + t * 4.30638e-5f)))));
    for (int k = 0; k < 4; ++k) p = p * p;
    const float e = std::fabs(1.0f - 1.0f / p);
    return x < 0.0f ? -e : e;
}

float ErrorFunction(double x) { return ErrorFunction(static_cast<float>(x)); }
// Formed by subtraction, so it is exactly 0 once ErrorFunction rounds to 1.
float ErrorFunctionComplement(float x) { return 1.0f - ErrorFunction(x); }
float ErrorFunctionComplement(double x) { return ErrorFunctionComplement(static_cast<float>(x)); }

namespace {

// Approximates Gamma(1 + y) for y from 0 to 1; callers first bring their argument into 1 to 2.
float GammaPolynomial(float y)
{
    return 1.0f + y * (-0.5771017f + y * (0.985854f + y * (-0.8764218f + y * (0.8328212f +
                  y * (-0.5684729f + y * (0.2548205f + y * -0.0514993f))))));
}

// True when X (at most 1e-6) lies within 1e-6 of an integer.
bool NearPole(float X)
{
    // Truncation goes towards zero, so a negative X can sit just below k or just above k - 1; the
    // two tests cover both sides.
    const float k = std::trunc(X);
    const float gap = k - X;
    return gap <= 1e-6f || 1.0f - gap <= 1e-6f;
}

}  // namespace

// Brings X into 1 to 2 by the gamma recursion, then applies the polynomial. X = 3.5 collects 2.5 *
// 1.5 = 3.75 and ends at 1.5. IER is 2 above 30, with G = 1e36, and 1 near a pole or for a
// non-finite X not above 30, with G = 1.
void GMMMA(float X, float& G, int& IER)
{
    if (X > 30.0f) {
        IER = 2;
        G = 1e36f;
        return;
    }
    IER = 0;
    G = 1.0f;
    if (!std::isfinite(X)) {  // the recursion would never reach the polynomial's range
        IER = 1;
        return;
    }
    while (X > 2.0f) {
        X = X - 1.0f;
        G = G * X;
    }
    if (X == 1.0f) return;
    if (X < 1.0f) {
        if (X <= 1e-6f && NearPole(X)) {
            IER = 1;
            G = 1.0f;
            return;
        }
        // Upward recursion: X = 0.5 gives G = 1 / 0.5 = 2 and X = 1.5. The pole test before it
        // keeps zero out of the divisor.
        while (X < 1.0f) {
            G = G / X;
            X = X + 1.0f;
        }
    }
    G = G * GammaPolynomial(X - 1.0f);
}

namespace {

void WriteGammaError(int IER) { WriteFormatted(kScreenUnit, "(A,I2)", " ERROR IN GMMMA IER =", IER); }

// ln Gamma(X) for X >= 0.5 as GMMMA computes it, with the recursion's factors summed as
// logarithms beyond 30, where GMMMA's product would overflow.
double LogGammaForSeries(float X)
{
    if (X <= 30.0f) {
        float G = 1.0f;
        int IER = 0;
        GMMMA(X, G, IER);
        if (IER != 0) WriteGammaError(IER);
        return std::log(static_cast<double>(G));
    }
    double sum = 0.0;
    while (X > 2.0f) {
        X = X - 1.0f;
        sum += std::log(static_cast<double>(X));
    }
    return sum + std::log(static_cast<double>(GammaPolynomial(X - 1.0f)));
}

// The series 4.1: chi-square tail from the first terms of its expansion.
float ShortSeries(int nu, float x, float a, float r)
{
    const float ex = std::exp(-x);
    if (nu == 1) return 1.0f - ErrorFunction(r);
    // Two degrees of freedom must leave here: a is 0, and the loop below would divide by it.
    if (nu == 2) return ex;
    if (nu == 3) return 1.0f - ErrorFunction(r) + 1.128379f * r * ex;
    const bool odd = nu % 2 == 1;
    const float last = odd ? 1.0f : 0.5f;
    float S = 1.0f;
    float b = a;
    do {
        // Nested evaluation from the highest term inward. For nu = 6, b runs 2, 1 and S becomes
        // x/2 + 1, then 1 + x + x^2/2.
        S = S * x / b + 1.0f;
        b = b - 1.0f;
    } while (b > last);
    return odd ? 1.0f - ErrorFunction(r) + 1.128379f * r * ex * S : ex * S;
}

}  // namespace

// Sets PROB to the probability that chi-square with NDF degrees of freedom exceeds CHI2. Invalid
// arguments, NaN included, give 0 and a message if a unit is set.
void SA01A(float CHI2, int NDF, float& PROB)
{
    const float C = CHI2;
    const int nu = NDF;
    if (nu < 1 || !(C >= 0.0f)) {
        const int unit = FitMessages().FitMessageUnit;
        if (unit > 0) {
            WriteLine(unit, "0  **** SA01A **** ARGUMENTS OUT OF RANGE;");
            WriteFormatted(unit, "(A,I11,A,E14.6)", "     DEGREES OF FREEDOM = ", nu, ";    CHI**2 VALUE = ", C);
        }
        PROB = 0.0f;
        return;
    }
    if (C == 0.0f) {
        PROB = 1.0f;
        return;
    }
    // Infinity must not reach the normal approximation, where infinities of opposite sign would
    // cancel to NaN.
    if (std::isinf(C)) {
        PROB = 0.0f;
        return;
    }
    // For large arguments the cube root of C / nu is treated as nearly normal, with a correction
    // to z; zp = 0 gives PROB = 0.5.
    if (C + static_cast<float>(nu) > 170.0f) {
        const double h = 0.2222222222222222 / nu;
        const double z = (std::pow(static_cast<double>(C) / nu, 1.0 / 3.0) - 1.0 + h - 3.3333333333333335 * h * h * h) /
                         std::sqrt(h * (1.0 - 4.333333333333333 * h * h));
        const double zp = z - (2.0 * (z * z - 1.0) * std::sqrt(h) - (z * z - 3.0) * z * 0.25) * h / 3.0;
        if (zp > 5.1993398666381836) PROB = 0.0f;
        else if (zp < -5.1993398666381836) PROB = 1.0f;
        else PROB = (1.0f - ErrorFunction(static_cast<float>(zp * 0.7071067811865476))) / 2.0f;
        return;
    }

    const float x = C / 2.0f;
    const float a = static_cast<float>(nu) / 2.0f - 1.0f;
    const float r = std::sqrt(x);
    // The term x^a e^-x / Gamma(a+1), its exponent in double so that large a keeps its digits.
    const auto topTerm = [&] {
        return static_cast<float>(std::exp(a * std::log(static_cast<double>(x)) - x - LogGammaForSeries(a + 1.0f)));
    };
    const int half = nu / 2;
    // Large x sums the tail directly; small x sums the complement and subtracts it from 1. Either
    // way m is where the sum is cut off, and nu beyond it gives exactly 0 or 1.
    if (x >= static_cast<float>(half - 1)) {
        if (C <= 33.4f) {
            PROB = ShortSeries(nu, x, a, r);
            return;
        }
        int m = static_cast<int>(38.29f / C + 1.000002f * C - 6.723768f * std::sqrt(C) + 7.87f);
        if (nu < m) {
            PROB = 0.0f;
            return;
        }
        // m and nu need the same parity so that b and a differ by a whole number and the steps
        // land on a. C = 110 with nu = 51 gives m = 47, b = 22.5 and a = 24.5, so the loop runs
        // twice.
        if ((m - nu) % 2 != 0) m -= 1;
        const float b = static_cast<float>(m) / 2.0f - 1.0f;
        if (b <= 22.0f) {
            PROB = ShortSeries(nu, x, a, r);
            return;
        }
        float S = 1.0f;
        float t = b / x;
        do {
            t = t + 1.0f / x;
            S = S * t + 1.0f;
        } while (t < (a - 0.5f) / x);
        PROB = S * topTerm();
        return;
    }
    int m = static_cast<int>(-4.8527f / (C + 1.70234f) + 0.99999207f * C + 6.7263331f * std::sqrt(C) + 8.328f);
    if (nu >= m) {
        PROB = 1.0f;
        return;
    }
    if ((m - nu) % 2 != 0) m += 1;
    float T = 0.0f;
    float b = static_cast<float>(m) / 2.0f - 1.0f;
    // Runs from the cut-off down to a + 1. C = 10 with nu = 20 gives m = 39, raised to 40, so b
    // goes from 19 to 10.
    do {
        T = (T + 1.0f) * x / b;
        b = b - 1.0f;
    } while (b > a + 0.5f);
    PROB = 1.0f - T * topTerm();
}

// After an error the result is the logarithm of GMMMA's substitute value: 0 for IER = 1, about
// 82.9 for IER = 2.
float LogGamma(float X)
{
    float G = 1.0f;
    int IER = 0;
    GMMMA(X, G, IER);
    if (IER != 0) WriteGammaError(IER);
    return std::log(G);
}

void GaussianRandom(float SIGMA, float& R)
{
    int seed = 0;
    float start = 0.0f;
    SeedFromClock(seed, start);
    auto state = static_cast<std::uint32_t>(seed);
    float sum = 0.0f;
    for (int k = 0; k < 12; ++k) sum += UniformRandom(state);
    // Twelve uniform draws on 0 to 1 sum to mean 6 and variance 1, so this is close to normal with
    // deviation SIGMA and stays within 6 SIGMA of zero.
    R = (sum - 6.0f) * SIGMA;
}
