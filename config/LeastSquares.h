#pragma once
// Non-linear least squares by Levenberg-Marquardt steps over a list of the parameters to fit
// (the free parameters first, then the fixed ones), with Gauss-Jordan inversion by full
// pivoting and the covariance of the free parameters spread back over all of them.
//
// One MarquardtFit object holds the working state of one fit (gradient, trial vector,
// accepted chi-square, the two matrices); nothing is static, so fits may run side by side.
// What differs between the programs that fit is chosen through FitOptions: the capacity
// (largest parameter count), the weight of a point, whether an accepted step copies the
// whole trial vector, and what a failure does (pause, stop the program, or return a flag).
// Ready-made choices: PeakFitOptions, DisplacementFitOptions, VanadiumFitOptions,
// SlitFitOptions, ViewerFitOptions.
//
// Indices are counted from 1 where the caller sees them (the parameter list holds parameter
// numbers 1..ma, the model receives the point number 1..n); matrices are stored by columns:
// element (i, j), both from 1, of a matrix of leading dimension np is [(i - 1) + (j - 1) * np].
//
//     MarquardtFit fit(PlainModel(PeakModel), PeakFitOptions());
//     std::array<int, 5> list{3, 4, 5, 1, 2};
//     const FitSettling result = SettleFit(fit, data, a, list, 3, 101);
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The model: the value y and the derivatives dyda(1..ma) at the point numbered `point` (from
// 1) of abscissa x, for the parameters a. A model may rewrite entries of a (tied parameters)
// and may change `point` to skip points: the next point is the one after it.
using FitModel = std::function<void(int& point, float x, std::span<float> a, float& y, std::span<float> dyda)>;
// A model of x and the parameters alone.
using PlainFitModel = std::function<void(float x, std::span<const float> a, float& y, std::span<float> dyda)>;
FitModel PlainModel(PlainFitModel model);

// What a failure does: a pause (the message on a line of its own, then a line from the
// keyboard; an empty line or the end of input resumes, other lines write the message again
// and are never run), an error stop of the program with the message, or only a flag in the
// returned status (the message is written first when `announceFlag` is set).
enum class FitFailure { Pause, Stop, Flag };

// The weight of a point from the third data array: 1/s^2; 1/s^2 for s > 0 and 0 otherwise;
// the entry as it stands.
enum class FitWeights { InverseSquare, PositiveInverseSquare, AsGiven };

// Each is written after one blank, on a line of its own.
struct FitMessages {
    std::string repeatedIndex = "Improper permutation 1 in LISTA";  // a free index listed twice
    std::string incompleteList = "Improper permutation 2 in LISTA"; // the list does not cover 1..ma
    std::string repeatedPivot = "Singular matrix 1";                // a pivot column chosen twice
    std::string zeroPivot = "Singular matrix 2";                    // a zero pivot
};

struct FitOptions {
    int capacity = 5;                        // most parameters a fit may have
    FitWeights weights = FitWeights::InverseSquare;
    bool acceptWholeTrial = false;           // an accepted step copies a(1..ma), not only the free entries
    FitFailure onImproperList = FitFailure::Pause;
    FitFailure onSingular = FitFailure::Pause;
    bool announceFlag = false;               // a flagged failure writes its message
    FitMessages messages;
};

// The peak fits (five parameters, pauses).
FitOptions PeakFitOptions();
// The displacement fit of ten parameters: weights as given, the whole trial vector taken,
// a singular matrix stops the program ("Singular matrix 1", "Singular matrix 2").
FitOptions DisplacementFitOptions();
// The vanadium-peak fit: capacity 30, weight 0 for errors not above 0, every failure stops the
// program ("Improper permutation 1 in LISTA" .. "Singular matrix case 2").
FitOptions VanadiumFitOptions();
// The slit-profile fit: capacity 20, weight 0 for errors not above 0, a wrong list stops the
// program, a singular matrix only sets the flag (1 or 2), silently.
FitOptions SlitFitOptions();
// The viewer's peak fit: five parameters, every failure writes its message and sets the flag
// ("Singular matrix case 1", "Singular matrix case 2").
FitOptions ViewerFitOptions();

// The outcome of a step; the singular values are the flags 1 and 2 of the slit-profile fit.
enum class FitStatus { Done = 0, RepeatedPivot = 1, ZeroPivot = 2, RepeatedIndex = 3, IncompleteList = 4 };

// The data: x(1..n), y(1..n) and the error (or weight) of each point.
struct FitData {
    std::span<const float> x, y, sigma;
    int count() const { return static_cast<int>(x.size()); }
};

class MarquardtFit {
public:
    explicit MarquardtFit(FitModel model, FitOptions options = PeakFitOptions());

    // One step. lambda < 0: set-up (completes the list, lambda = 0.001) followed by a step;
    // lambda > 0: a step, accepted when chi-square falls strictly (lambda x 0.1) and rejected
    // otherwise (lambda x 10, chisq the accepted value); lambda = 0: the covariance of the last
    // accepted parameters in Covariance(), over all parameters in their own order, a and
    // chisq left alone. a holds ma = a.size() parameters (at most the capacity); list holds
    // at least ma entries, the first mfit the free parameter numbers. A failed step (any status
    // but Done) leaves a, lambda and the curvature as they were, chisq the accepted value.
    FitStatus Step(const FitData& data, std::span<float> a, std::span<int> list, int mfit, float& chisq,
                   float& lambda);

    // The curvature matrix (mfit x mfit of the free parameters; of the last accepted step)
    // and the work matrix, which after a lambda = 0 step holds the covariance (ma x ma, in
    // parameter order). Leading dimension: the capacity.
    int leadingDimension() const { return options_.capacity; }
    float Curvature(int i, int j) const { return alpha_[Index(i, j)]; }
    float Covariance(int i, int j) const { return covar_[Index(i, j)]; }
    std::span<const float> curvature() const { return alpha_; }
    std::span<const float> covariance() const { return covar_; }
    // The gradient of the last accepted step (mfit entries).
    std::span<const float> gradient() const { return beta_; }

    // The curvature alpha (mfit x mfit, leading dimension np), the gradient beta(1..mfit) and
    // chi-square of the parameters a.
    void NormalEquations(const FitData& data, std::span<float> a, std::span<const int> list, int mfit,
                         std::span<float> alpha, std::span<float> beta, int np, float& chisq);

private:
    std::size_t Index(int i, int j) const
    {
        return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * options_.capacity;
    }
    FitStatus Fail(FitStatus status, FitFailure policy, const std::string& message) const;
    FitStatus CompleteList(std::span<int> list, int ma, int mfit) const;

    FitModel model_;
    FitOptions options_;
    std::vector<float> alpha_, covar_, beta_, da_, trial_, dyda_;
    float acceptedChisq_ = 0;
};

// Gauss-Jordan elimination with full pivoting, in place: the n x n matrix m (leading
// dimension np) becomes its inverse and the n x k right-hand sides b (leading dimension np)
// the solutions. The pivot is the element of largest magnitude among the rows and columns
// not yet used, the last one in row-by-row order on a tie. Returns 0, 1 (a pivot column
// chosen twice) or 2 (a zero pivot, or one that is not a number); on a failure the elimination stops there
// and m and b hold no result. `pivots`, when given, receives the row and column of each pass.
int InvertMatrix(std::span<float> m, int n, int np, std::span<float> b, int k,
                 std::vector<std::array<int, 2>>* pivots = nullptr);

// Rewrites the mfit x mfit covariance of the free parameters in covar (leading dimension nca)
// as the ma x ma covariance in parameter order; rows and columns of fixed parameters are 0.
void ExpandCovariance(std::span<float> covar, int nca, int ma, std::span<const int> list, int mfit);

// The five parameters of a Gaussian peak on a linear background: background constant, slope,
// height, width factor k and centre x0, for p1 + p2 x + p3 exp(-k (x - x0)^2).
struct PeakParameters {
    std::array<float, 5> p{};
};

// The peak and its derivatives with respect to the five parameters.
void PeakModel(float x, std::span<const float> a, float& y, std::span<float> dyda);
// The peak curve of the parameters.
float EvaluatePeak(const PeakParameters& parameters, float x);

// The stepping loop of the peak fits: from lambda = -1, chi-square 1e8 and a previous value
// 1e10, steps are made while chi-square is above 1e-10 and its relative fall (previous -
// current) / current above 1e-4. The loop ends unsettled at a failed step or when the
// `callLimit`-th step has been made.
struct FitSettling {
    int calls = 0;
    float chisq = 0;
    float lambda = 0;
    bool settled = true;  // the loop ended by its test, before the call limit and without a failure
    FitStatus status = FitStatus::Done;
};
FitSettling SettleFit(MarquardtFit& fit, const FitData& data, std::span<float> a, std::span<int> list, int mfit,
                      int callLimit);
