#include "reduction/NonlinearFit.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

std::size_t Index(int i, int j, int leading)
{
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(leading);
}

float& At(std::vector<float>& v, int i) { return v[static_cast<std::size_t>(i - 1)]; }
float At(const std::vector<float>& v, int i) { return v[static_cast<std::size_t>(i - 1)]; }

void RequireLength(const std::vector<float>& v, int count, const char* array)
{
    if (count > 0 && v.size() < static_cast<std::size_t>(count))
        ErrorStop(std::string("NonlinearFit: array ") + array + " holds " + std::to_string(v.size()) +
                  " elements, fewer than its count " + std::to_string(count));
}

// Puts the solver's message unit back on every way out of the fit.
class RestoreMA10Unit {
public:
    RestoreMA10Unit() : saved_(FitMessages().MA10MessageUnit) {}
    ~RestoreMA10Unit() { FitMessages().MA10MessageUnit = saved_; }
    RestoreMA10Unit(const RestoreMA10Unit&) = delete;
    RestoreMA10Unit& operator=(const RestoreMA10Unit&) = delete;

private:
    int saved_;
};

// The sums of one pass of the model over the data: S, the gradient and the lower triangle
// of the normal matrix (leading dimension N).
struct NormalSums {
    float S = 0.0f;
    std::vector<float> gradient;
    std::vector<float> matrix;
};

class Fit {
public:
    Fit(const FitModel& model, const std::vector<float>& X, const std::vector<float>& Y, const std::vector<float>& W,
        int M, int N)
        : model_(model), X_(X), Y_(Y), W_(W), M_(M), N_(N), D_(static_cast<std::size_t>(N))
    {
    }

    // False when the model refuses V.
    bool Evaluate(const std::vector<float>& V, NormalSums& sums)
    {
        sums.S = 0.0f;
        sums.gradient.assign(static_cast<std::size_t>(N_), 0.0f);
        sums.matrix.assign(static_cast<std::size_t>(N_) * static_cast<std::size_t>(N_), 0.0f);
        for (int i = 1; i <= M_; ++i) {
            int IFL = 0;
            float F = 0.0f;
            model_(At(X_, i), V, D_, F, IFL);
            if (IFL != 0) return false;
            const float r = F - At(Y_, i);
            const float w = At(W_, i);
            sums.S += w * r * r;
            for (int j = 1; j <= N_; ++j) {
                At(sums.gradient, j) += w * r * At(D_, j);
                for (int k = 1; k <= j; ++k) sums.matrix[Index(j, k, N_)] += w * At(D_, j) * At(D_, k);
            }
        }
        return true;
    }

    float Value(float x, const std::vector<float>& V)
    {
        int IFL = 0;
        float F = 0.0f;
        model_(x, V, D_, F, IFL);
        return F;
    }

private:
    const FitModel& model_;
    const std::vector<float>& X_;
    const std::vector<float>& Y_;
    const std::vector<float>& W_;
    int M_, N_;
    std::vector<float> D_;
};

void LogEntry(int unit, int iteration, int passes, float S, const std::vector<float>& V, const std::vector<float>& g,
              int N)
{
    WriteFormatted(unit, "(A,2I4)", "0", iteration, passes);
    WriteFormatted(unit, "(8E15.7)", S);
    const auto count = static_cast<std::size_t>(N);
    WriteFormatted(unit, "(8E15.7)", std::span<const float>(V.data(), count));
    WriteFormatted(unit, "(8E15.7)", std::span<const float>(g.data(), count));
}

}  // namespace

void NonlinearFit(const FitModel& DERIV, const std::vector<float>& X, const std::vector<float>& Y,
                  const std::vector<float>& W, std::vector<float>& F, int M, std::vector<float>& V,
                  std::vector<float>& SD, int N, std::vector<float>& A, int IA, int MAXIT)
{
    FitMessageSettings& shared = FitMessages();
    const RestoreMA10Unit restore;
    const int unit = shared.FitMessageUnit;
    shared.MA10MessageUnit = unit;
    shared.MatrixPrintUnit = unit;
    const int DOF = M - N;
    if (N < 1) ErrorStop("NonlinearFit: no parameters to fit (N = " + std::to_string(N) + ")");
    // The variance of the fit divides by the degrees of freedom.
    if (DOF <= 0)
        ErrorStop("NonlinearFit: " + std::to_string(M) + " data points are too few for " + std::to_string(N) +
                  " parameters; at least " + std::to_string(N + 1) + " are needed");
    if (IA < N) ErrorStop("NonlinearFit: leading dimension " + std::to_string(IA) + " is below " + std::to_string(N));
    RequireLength(X, M, "X");
    RequireLength(Y, M, "Y");
    RequireLength(W, M, "W");
    RequireLength(V, N, "V");
    const auto n = static_cast<std::size_t>(N);
    const int stepLength = std::max(M, N);
    if (F.size() < static_cast<std::size_t>(stepLength)) F.resize(static_cast<std::size_t>(stepLength));
    if (SD.size() < n) SD.resize(n);
    if (A.size() < static_cast<std::size_t>(IA) * n) A.resize(static_cast<std::size_t>(IA) * n);
    const auto a = [&](int i, int j) -> float& { return A[Index(i, j, IA)]; };

    Fit fit(DERIV, X, Y, W, M, N);
    NormalSums current, trial;
    if (!fit.Evaluate(V, current)) {
        if (unit > 0) WriteLine(unit, "0INITIAL DATA CAUSES IFL TO BE SET BY DERIV");
        return;
    }
    float S = current.S;
    std::vector<float> g = current.gradient;
    for (int j = 1; j <= N; ++j)
        for (int k = 1; k <= j; ++k) a(j, k) = current.matrix[Index(j, k, N)];

    // Step tolerances from the inverse of the first normal matrix, and the scale.
    std::vector<float> work(n * n);
    for (int j = 1; j <= N; ++j)
        for (int k = 1; k <= j; ++k) work[Index(j, k, N)] = a(j, k);
    int IFAIL = 0;
    MA10(work, {}, N, 0, IFAIL, 1, N, N);
    std::vector<float> scale(n), root(n);
    for (int j = 1; j <= N; ++j) {
        At(SD, j) = work[Index(j, j, N)] / (100.0f * static_cast<float>(DOF));
        At(scale, j) = a(j, j) > 0.0f ? a(j, j) : 1.0f;
        At(root, j) = std::sqrt(At(scale, j));
    }

    float lambda = 0.0f;
    float criticalLambda = 1.0f;
    int passes = 1;
    int iteration = 0;
    float achieved = 0.0f;  // the reduction of the last trial
    std::vector<float> saved = V, diagonal(n);
    const std::span<float> step(F.data(), F.size());

    for (bool ended = false; !ended;) {
        if (unit > 0) LogEntry(unit, iteration, passes, S, V, g, N);
        for (int i = 1; i <= N; ++i) {
            At(diagonal, i) = a(i, i);
            if (a(i, i) < 0.0f) {
                if (unit > 0) WriteFormatted(unit, "(A,I3,A,I3,A)", "0ERROR IN A(", i, ",", i, ")");
                return;
            }
        }
        for (;;) {
            // The damped step; a matrix that will not factorise gets more damping.
            for (;;) {
                for (int i = 1; i <= N; ++i) a(i, i) = At(diagonal, i) + lambda * At(scale, i);
                std::copy(g.begin(), g.end(), step.begin());
                MA10(A, step, N, 1, IFAIL, 0, IA, stepLength);
                if (IFAIL == 0) break;
                lambda = lambda == 0.0f ? 1.0f : 2.0f * lambda;
                if (!std::isfinite(lambda))
                    ErrorStop("NonlinearFit: the normal matrix cannot be factorised at any damping; "
                              "the model gives values or derivatives that are not finite");
            }
            const float t = DotProduct(N, g, 1, step, 1);
            if (!(t > 0.0f)) {
                ended = true;
                break;
            }
            // Predicted reduction, with the undamped matrix (strict lower triangle and the
            // saved diagonal).
            float predicted = 0.0f;
            for (int i = 1; i <= N; ++i) {
                float product = At(diagonal, i) * step[static_cast<std::size_t>(i - 1)];
                for (int j = 1; j < i; ++j) product += a(i, j) * step[static_cast<std::size_t>(j - 1)];
                for (int j = i + 1; j <= N; ++j) product += a(j, i) * step[static_cast<std::size_t>(j - 1)];
                const float delta = step[static_cast<std::size_t>(i - 1)];
                predicted += delta * (2.0f * At(g, i) - product);
            }

            saved = V;
            bool moving = false;
            for (int j = 1; j <= N; ++j) {
                const float delta = step[static_cast<std::size_t>(j - 1)];
                At(V, j) = At(V, j) - delta;
                if (delta * delta > S * At(SD, j)) moving = true;
            }
            const bool refused = !fit.Evaluate(V, trial);
            float factor = 0.1f;
            if (refused) {
                achieved = 0.0f;
            } else {
                achieved = S - trial.S;
                ++passes;
                if (!moving || passes == MAXIT || predicted <= 0.0f) {
                    ended = true;
                    break;
                }
            }

            if (refused || achieved < 0.25f * predicted) {
                if (!refused) {
                    factor = 0.5f;
                    const float denominator = 2.0f * t - achieved;
                    if (denominator > 0.0f) factor = t / denominator;
                    factor = std::clamp(factor, 0.1f, 0.5f);
                }
                if (lambda == 0.0f) {
                    factor = 2.0f * factor;
                    // The inverse of the factor of the step just taken, on a copy: the
                    // normal matrix must stay for a repeated step.
                    std::fill(work.begin(), work.end(), 0.0f);
                    for (int j = 1; j <= N; ++j)
                        for (int i = 1; i <= j; ++i) work[Index(i, j, N)] = a(i, j);
                    MA10(work, {}, N, 0, IFAIL, -1, N, N);
                    float trace = 0.0f, largestRow = 0.0f;
                    for (int i = 1; i <= N; ++i) {
                        trace += At(scale, i) * work[Index(i, i, N)];
                        float row = 0.0f;
                        for (int j = 1; j <= N; ++j) row += std::fabs(work[Index(i, j, N)]) * At(root, j);
                        largestRow = std::max(largestRow, At(root, i) * row);
                    }
                    criticalLambda = 1.0f / std::min(trace, largestRow);
                    lambda = criticalLambda;
                }
                lambda = lambda / factor;
                if (achieved > 0.0f) break;
                V = saved;
                continue;
            }
            if (achieved > 0.75f * predicted) {
                lambda = lambda / 2.0f;
                if (lambda < criticalLambda) lambda = 0.0f;
            }
            break;
        }
        if (ended) break;
        S = trial.S;
        g = trial.gradient;
        for (int j = 1; j <= N; ++j)
            for (int k = 1; k <= j; ++k) a(j, k) = trial.matrix[Index(j, k, N)];
        ++iteration;
    }

    if (achieved > 0.0f) {
        S = trial.S;
        g = trial.gradient;
    } else {
        V = saved;
    }
    for (int i = 1; i <= N; ++i) a(i, i) = At(diagonal, i);
    if (unit > 0) LogEntry(unit, iteration, passes, S, V, g, N);
    for (int i = 1; i <= M; ++i) At(F, i) = fit.Value(At(X, i), V);

    MA10(A, {}, N, 0, IFAIL, 1, IA, IA);
    const float variance = S / static_cast<float>(DOF);
    for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) a(i, j) = variance * a(i, j);
    for (int j = 1; j <= N; ++j) At(SD, j) = std::sqrt(a(j, j));

    if (unit > 0) {
        WriteLine(unit, "1    I          V(I)                S.D. OF V(I)");
        WriteLine(unit, "");
        WriteLine(unit, "");
        for (int j = 1; j <= N; ++j) WriteFormatted(unit, "(I5,2E20.8)", j, At(V, j), At(SD, j));
    }
    float probability = 0.0f;
    SA01A(S, DOF, probability);
    if (unit > 0) {
        for (int k = 0; k < 3; ++k) WriteLine(unit, "");
        WriteFormatted(unit, "(A,E16.8)", " RESIDUAL SUM OF SQUARES=", S);
        WriteLine(unit, "");
        WriteFormatted(unit, "(A,I4)", " DEGREES OF FREEDOM=", DOF);
        WriteLine(unit, "");
        WriteFormatted(unit, "(A,E16.8)", " VARIANCE RATIO=", variance);
        WriteLine(unit, "");
        WriteFormatted(unit, "(A,F8.4)", " PROBABILITY=", probability);
        MatrixPrint(A, N, N, IA);
        WriteLine(unit, "1          X               OBS Y               FITTED Y");
        WriteLine(unit, "");
        WriteLine(unit, "");
        for (int i = 1; i <= M; ++i) WriteFormatted(unit, "(3E20.8)", At(X, i), At(Y, i), At(F, i));
    }
}

void MatrixPrint(std::span<const float> A, int NR, int NC, int IA)
{
    FitMessageSettings& shared = FitMessages();
    const int call = ++shared.MatrixPrintCalls;
    const int unit = shared.MatrixPrintUnit;
    if (unit <= 0 || NC <= 0) return;
    if (NR > 0) {
        if (IA < NR) ErrorStop("MatrixPrint: leading dimension " + std::to_string(IA) + " is below " + std::to_string(NR));
        const std::size_t needed = Index(NR, NC, IA) + 1;
        if (A.size() < needed)
            ErrorStop("MatrixPrint: the matrix holds " + std::to_string(A.size()) + " elements, fewer than the " +
                      std::to_string(needed) + " its counts reach");
    }
    int page = 0;
    for (int first = 1; first <= NC; first += 5) {
        const int last = std::min(first + 4, NC);
        std::vector<int> columns;
        for (int j = first; j <= last; ++j) columns.push_back(j);
        const auto heading = [&] {
            ++page;
            WriteFormatted(unit, "(A,I3,A,I3)", "1MATRIX ", call, "    PAGE", page);
            for (int k = 0; k < 3; ++k) WriteLine(unit, "");
            WriteFormatted(unit, "(I19,4I20)", columns);
            WriteLine(unit, " ");
        };
        heading();
        int rows = 0;
        std::vector<float> values;
        for (int i = 1; i <= NR; ++i) {
            values.clear();
            for (int j = first; j <= last; ++j) values.push_back(A[Index(i, j, IA)]);
            WriteFormatted(unit, "(I5,5E20.8)", i, values);
            ++rows;
            if (rows % 5 == 0) WriteLine(unit, " ");
            if (rows == 30 && NR > 30) {
                heading();
                rows = 0;
            }
        }
    }
}
