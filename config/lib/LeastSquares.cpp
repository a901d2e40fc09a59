/*
 * Fits model parameters to data by damped least squares (Levenberg-Marquardt), with the linear
 * algebra and a peak model. MarquardtFit keeps the curvature matrix, gradient and best chi-square
 * between calls of Step, so one object serves one fit at a time. A negative lambda starts a fit,
 * positive values continue it, and zero turns the last accepted curvature into covariances. Each
 * step solves the damped equations with InvertMatrix and tries the result through NormalEquations;
 * SettleFit repeats this until chi-square stops falling.
 */
#include "config/LeastSquares.h"

#include "config/Numerics.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"

#include <cmath>
#include <string>
#include <utility>

// The wrapped model never touches the point index, so NormalEquations visits the points one after
// another. It sees the parameters read-only.
FitModel PlainModel(PlainFitModel model)
{
    return [model = std::move(model)](int&, float x, std::span<float> a, float& y, std::span<float> dyda) {
        model(x, std::span<const float>(a.data(), a.size()), y, dyda);
    };
}

FitOptions PeakFitOptions() { return {}; }

FitOptions DisplacementFitOptions()
{
    FitOptions o;
    o.capacity = 10;
    // With AsGiven the sigma values are used directly as weights, not as errors to be inverted and
    // squared.
    o.weights = FitWeights::AsGiven;
    o.acceptWholeTrial = true;
    o.onSingular = FitFailure::Stop;
    return o;
}

FitOptions VanadiumFitOptions()
{
    FitOptions o;
    o.capacity = 30;
    o.weights = FitWeights::PositiveInverseSquare;
    o.onImproperList = FitFailure::Stop;
    o.onSingular = FitFailure::Stop;
    o.messages = {"Improper permutation 1 in LISTA", "Improper permutation 2 in LISTA", "Singular matrix case 1",
                  "Singular matrix case 2"};
    return o;
}

FitOptions SlitFitOptions()
{
    FitOptions o;
    o.capacity = 20;
    o.weights = FitWeights::PositiveInverseSquare;
    o.onImproperList = FitFailure::Stop;
    // A singular matrix is handed back as a status, so the caller must check it, while a bad index
    // list stops the program.
    o.onSingular = FitFailure::Flag;
    return o;
}

FitOptions ViewerFitOptions()
{
    FitOptions o;
    o.onImproperList = FitFailure::Flag;
    o.onSingular = FitFailure::Flag;
    o.announceFlag = true;
    o.messages.repeatedPivot = "Singular matrix case 1";
    o.messages.zeroPivot = "Singular matrix case 2";
    return o;
}

MarquardtFit::MarquardtFit(FitModel model, FitOptions options) : model_(std::move(model)), options_(std::move(options))
{
    if (options_.capacity < 1) options_.capacity = 1;
    const std::size_t c = static_cast<std::size_t>(options_.capacity);
    // Matrices are sized and strided by the capacity, not by the number of parameters in use, so
    // Step must pass the same capacity as stride to each helper.
    alpha_.assign(c * c, 0.0f);
    covar_.assign(c * c, 0.0f);
    beta_.assign(c, 0.0f);
    da_.assign(c, 0.0f);
    trial_.assign(c, 0.0f);
    dyda_.assign(c, 0.0f);
}

// Stop does not return; Pause and Flag hand the status back, so callers must leave their own work
// in a consistent state before calling this.
FitStatus MarquardtFit::Fail(FitStatus status, FitFailure policy, const std::string& message) const
{
    switch (policy) {
    case FitFailure::Stop:
        ErrorStop(message);
    case FitFailure::Pause:
        NumericalPause(message);
        break;
    case FitFailure::Flag:
        if (options_.announceFlag) WriteFormatted(Settings().screenUnit, "(1X,A)", message);
        break;
    }
    return status;
}

// The first mfit entries name the free parameters; the fixed ones are appended in rising order.
// With ma 4 and mfit 2, {3, 1} becomes {3, 1, 2, 4} and next ends at 5, which is ma + 1. With {3,
// 3} three indices are left for two places, so next ends at 6 and the list is refused.
FitStatus MarquardtFit::CompleteList(std::span<int> list, int ma, int mfit) const
{
    // Every index must be written within the list: a repeated or out-of-range free entry
    // leaves the completion short or long, and the list is never written past its end.
    bool repeated = false;
    int next = mfit + 1;
    for (int j = 1; j <= ma; ++j) {
        int occurrences = 0;
        for (int k = 1; k <= mfit; ++k)
            if (list[k - 1] == j) ++occurrences;
        if (occurrences == 0) {
            if (next <= ma) list[next - 1] = j;
            ++next;
        } else if (occurrences > 1) {
            repeated = true;
        }
    }
    for (int k = 1; k <= mfit; ++k)
        if (list[k - 1] < 1 || list[k - 1] > ma) next = -1;
    if (repeated) {
        const FitStatus s = Fail(FitStatus::RepeatedIndex, options_.onImproperList, options_.messages.repeatedIndex);
        // Under the Pause policy control goes on to the length test, which a repeated entry also
        // fails, so the caller still gets a status other than Done.
        if (options_.onImproperList == FitFailure::Flag) return s;
    }
    if (next != ma + 1)
        return Fail(FitStatus::IncompleteList, options_.onImproperList, options_.messages.incompleteList);
    return repeated ? FitStatus::RepeatedIndex : FitStatus::Done;
}

// One pass over the data sums the weighted products of derivatives into alpha, the gradient into
// beta and the weighted squared residuals into chisq. Only the free parameters in the first mfit
// list entries take part.
void MarquardtFit::NormalEquations(const FitData& data, std::span<float> a, std::span<const int> list, int mfit,
                                   std::span<float> alpha, std::span<float> beta, int np, float& chisq)
{
    const auto at = [np](int i, int j) { return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * np; };
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= j; ++k) alpha[at(j, k)] = 0.0f;
        beta[j - 1] = 0.0f;
    }
    chisq = 0.0f;
    const int n = data.count();
    const std::span<float> dyda(dyda_.data(), a.size());
    for (int point = 1; point <= n; ++point) {
        float ymod = 0;
        int i = point;
        // The model may move i forward to skip points. Given 4 and returning 7, it must supply the
        // value for point 7, whose y and sigma are used, and the loop goes on with 8.
        model_(i, data.x[point - 1], a, ymod, dyda);
        if (i < 1 || i > n) break;  // a model that skips past the data ends the sums
        point = i;
        const float s = data.sigma[i - 1];
        float w = 0;
        switch (options_.weights) {
        case FitWeights::InverseSquare: w = 1.0f / (s * s); break;
        // A sigma of 2 gives weight 0.25; a zero or negative sigma gives weight 0, which takes the
        // point out of the sums without a division by zero.
        case FitWeights::PositiveInverseSquare: w = s > 0.0f ? 1.0f / (s * s) : 0.0f; break;
        case FitWeights::AsGiven: w = s; break;
        }
        const float dy = data.y[i - 1] - ymod;
        for (int j = 1; j <= mfit; ++j) {
            const float wt = dyda[list[j - 1] - 1] * w;
            for (int k = 1; k <= j; ++k) alpha[at(j, k)] += wt * dyda[list[k - 1] - 1];
            beta[j - 1] += dy * wt;
        }
        chisq += dy * dy * w;
    }
    // Only the lower triangle was summed; the inversion reads the full matrix, so it is mirrored
    // here.
    for (int j = 2; j <= mfit; ++j)
        for (int k = 1; k < j; ++k) alpha[at(k, j)] = alpha[at(j, k)];
}

FitStatus MarquardtFit::Step(const FitData& data, std::span<float> a, std::span<int> list, int mfit, float& chisq,
                             float& lambda)
{
    const int ma = static_cast<int>(a.size());
    const int np = options_.capacity;
    if (ma < 1 || ma > np || static_cast<int>(list.size()) < ma || mfit < 1 || mfit > ma)
        ErrorStop("Least-squares fit of " + std::to_string(ma) + " parameters (" + std::to_string(mfit) +
                  " free) with room for " + std::to_string(np) + ": the fit cannot be set up");
    // Kept so that a singular matrix leaves lambda as the caller gave it; after a failed first
    // call it is still negative and the next call starts afresh.
    const float lambdaGiven = lambda;
    if (lambda < 0.0f) {
        const FitStatus listed = CompleteList(list, ma, mfit);
        if (listed != FitStatus::Done) return listed;
        lambda = 0.001f;
        NormalEquations(data, a, list, mfit, alpha_, beta_, np, chisq);
        acceptedChisq_ = chisq;
        // Fixed parameters get their trial values only here, since later steps write just the free
        // entries.
        for (int j = 0; j < ma; ++j) trial_[j] = a[j];
    }
    // The damped system is built in work storage, leaving alpha_ and beta_ intact. A rejected step
    // can thus be retried with a larger lambda without evaluating the model at the old parameters
    // again. With lambda 0.001 a diagonal of 8 becomes 8.008.
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= mfit; ++k) covar_[Index(j, k)] = alpha_[Index(j, k)];
        covar_[Index(j, j)] = alpha_[Index(j, j)] * (1.0f + lambda);
        da_[j - 1] = beta_[j - 1];
    }
    const int singular = InvertMatrix(covar_, mfit, np, da_, 1);
    if (singular != 0) {
        chisq = acceptedChisq_;
        lambda = lambdaGiven;
        return singular == 1 ? Fail(FitStatus::RepeatedPivot, options_.onSingular, options_.messages.repeatedPivot)
                             : Fail(FitStatus::ZeroPivot, options_.onSingular, options_.messages.zeroPivot);
    }
    // Without damping, covar_ now holds the plain inverse. It is spread over all parameters, and a
    // itself is not changed.
    if (lambda == 0.0f) {
        ExpandCovariance(covar_, np, ma, list, mfit);
        return FitStatus::Done;
    }
    for (int j = 1; j <= mfit; ++j) trial_[list[j - 1] - 1] = a[list[j - 1] - 1] + da_[j - 1];
    // The trial's curvature and gradient go to the work matrix and the step vector.
    NormalEquations(data, std::span<float>(trial_.data(), ma), list, mfit, covar_, da_, np, chisq);
    // A chi-square that is not a number fails this comparison, so such a trial is rejected like a
    // worse one and a keeps its values.
    if (chisq < acceptedChisq_) {
        lambda *= 0.1f;
        acceptedChisq_ = chisq;
        for (int j = 1; j <= mfit; ++j) {
            for (int k = 1; k <= mfit; ++k) alpha_[Index(j, k)] = covar_[Index(j, k)];
            beta_[j - 1] = da_[j - 1];
        }
        if (options_.acceptWholeTrial) {
            // This also copies the fixed entries, including changes the model made to them in the
            // trial; the other branch leaves them alone in a.
            for (int j = 0; j < ma; ++j) a[j] = trial_[j];
        } else {
            for (int j = 1; j <= mfit; ++j) a[list[j - 1] - 1] = trial_[list[j - 1] - 1];
        }
    } else {
        lambda *= 10.0f;
        chisq = acceptedChisq_;
    }
    return FitStatus::Done;
}

// Gauss-Jordan elimination with full pivoting replaces m by its inverse and the k columns of b by
// the solutions. Both use column stride np. The result is 0 on success, 1 for a repeated pivot and
// 2 for a zero or unusable one; after a failure m and b are left partly reduced.
int InvertMatrix(std::span<float> m, int n, int np, std::span<float> b, int k, std::vector<std::array<int, 2>>* pivots)
{
    const auto at = [np](int i, int j) { return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * np; };
    std::vector<int> ipiv(static_cast<std::size_t>(n), 0), indxr(static_cast<std::size_t>(n)),
        indxc(static_cast<std::size_t>(n));
    if (pivots) pivots->clear();
    for (int i = 1; i <= n; ++i) {
        float big = 0.0f;
        int irow = 0, icol = 0;
        for (int r = 1; r <= n; ++r) {
            if (ipiv[r - 1] == 1) continue;
            for (int c = 1; c <= n; ++c) {
                if (ipiv[c - 1] == 0) {
                    // Equality counts, so a matrix of zeros still yields a pivot position and is
                    // caught by the zero test below. Comparisons with a value that is not a number
                    // fail, which can leave icol at 0.
                    if (std::fabs(m[at(r, c)]) >= big) {
                        big = std::fabs(m[at(r, c)]);
                        irow = r;
                        icol = c;
                    }
                } else if (ipiv[c - 1] > 1) {
                    return 1;
                }
            }
        }
        if (icol == 0) return 2;  // every candidate is not a number
        ++ipiv[icol - 1];
        // Swapping rows brings the pivot onto the diagonal. Columns are not moved, only recorded,
        // and b needs the same row swap to stay matched.
        if (irow != icol) {
            for (int c = 1; c <= n; ++c) std::swap(m[at(irow, c)], m[at(icol, c)]);
            for (int c = 1; c <= k; ++c) std::swap(b[at(irow, c)], b[at(icol, c)]);
        }
        indxr[i - 1] = irow;
        indxc[i - 1] = icol;
        if (pivots) pivots->push_back({irow, icol});
        const float pivot = m[at(icol, icol)];
        if (pivot == 0.0f || std::isnan(pivot)) return 2;
        const float pivinv = 1.0f / pivot;
        // Writing 1 before scaling lets the inverse build up in place: a pivot of 4 leaves 0.25
        // here. Clearing the pivot column in the other rows serves the same purpose.
        m[at(icol, icol)] = 1.0f;
        for (int c = 1; c <= n; ++c) m[at(icol, c)] *= pivinv;
        for (int c = 1; c <= k; ++c) b[at(icol, c)] *= pivinv;
        for (int l = 1; l <= n; ++l) {
            if (l == icol) continue;
            const float d = m[at(l, icol)];
            m[at(l, icol)] = 0.0f;
            for (int c = 1; c <= n; ++c) m[at(l, c)] -= m[at(icol, c)] * d;
            for (int c = 1; c <= k; ++c) b[at(l, c)] -= b[at(icol, c)] * d;
        }
    }
    // The row swaps left the inverse with its columns permuted; undoing them in reverse order
    // restores the original numbering.
    for (int l = n; l >= 1; --l)
        if (indxr[l - 1] != indxc[l - 1])
            for (int r = 1; r <= n; ++r) std::swap(m[at(r, indxr[l - 1])], m[at(r, indxc[l - 1])]);
    return 0;
}

// Moves the mfit by mfit block, ordered as in the list, to parameter order, with zeros for fixed
// parameters. With list {3, 1, 2} and mfit 2, the first variance ends at (3, 3) and the second at
// (1, 1).
void ExpandCovariance(std::span<float> covar, int nca, int ma, std::span<const int> list, int mfit)
{
    const auto at = [nca](int i, int j) { return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nca; };
    for (int j = 1; j < ma; ++j)
        for (int i = j + 1; i <= ma; ++i) covar[at(i, j)] = 0.0f;
    // Sources lie above the diagonal and targets below it, so no element is overwritten before it
    // is read.
    for (int i = 1; i < mfit; ++i)
        for (int j = i + 1; j <= mfit; ++j) {
            if (list[j - 1] > list[i - 1])
                covar[at(list[j - 1], list[i - 1])] = covar[at(i, j)];
            else
                covar[at(list[i - 1], list[j - 1])] = covar[at(i, j)];
        }
    // The first row serves as temporary storage for the diagonal. Its first element is cleared in
    // the loop, hence the separate copy; the final mirroring overwrites the rest of the row.
    const float swap = covar[at(1, 1)];
    for (int j = 1; j <= ma; ++j) {
        covar[at(1, j)] = covar[at(j, j)];
        covar[at(j, j)] = 0.0f;
    }
    covar[at(list[0], list[0])] = swap;
    for (int j = 2; j <= mfit; ++j) covar[at(list[j - 1], list[j - 1])] = covar[at(1, j)];
    for (int j = 2; j <= ma; ++j)
        for (int i = 1; i < j; ++i) covar[at(i, j)] = covar[at(j, i)];
}

// A Gaussian on a straight line, with a[3] setting the sharpness and a[4] the centre. At x equal
// to a[4] the value is a[0] + a[1] * x + a[2], and the last two derivatives are zero.
void PeakModel(float x, std::span<const float> a, float& y, std::span<float> dyda)
{
    const float d = x - a[4];
    const float e = std::exp(-a[3] * d * d);
    y = a[0] + a[1] * x + a[2] * e;
    dyda[0] = 1.0f;
    dyda[1] = x;
    dyda[2] = e;
    dyda[3] = -a[2] * e * d * d;
    dyda[4] = 2.0f * a[2] * a[3] * e * d;
}

// Repeats the formula of PeakModel without derivatives, so a change to one must be made in both.
float EvaluatePeak(const PeakParameters& parameters, float x)
{
    const auto& p = parameters.p;
    return p[0] + p[1] * x + p[2] * std::exp(-p[3] * (x - p[4]) * (x - p[4]));
}

FitSettling SettleFit(MarquardtFit& fit, const FitData& data, std::span<float> a, std::span<int> list, int mfit,
                      int callLimit)
{
    FitSettling result;
    // The starting values let the loop begin: (1e10 - 1e8) / 1e8 is 99, far above the limit. The
    // negative lambda makes the first call set up the fit.
    float lambda = -1.0f, chisq = 1.0e8f, previous = 1.0e10f;
    // A fall from 100 to 99.995 is a relative change of about 0.00005 and ends the loop. So does a
    // rejected step after an accepted one, because chi-square then stays the same.
    while (!(chisq <= 1.0e-10f) && (previous - chisq) / chisq > 1.0e-4f) {
        previous = chisq;
        result.status = fit.Step(data, a, list, mfit, chisq, lambda);
        ++result.calls;
        // The limit is tested straight after the step, so a fit that reaches it counts as
        // unsettled even if that step would have met the tolerance.
        if (result.status != FitStatus::Done || result.calls >= callLimit) {
            result.settled = false;
            break;
        }
    }
    result.chisq = chisq;
    result.lambda = lambda;
    return result;
}
