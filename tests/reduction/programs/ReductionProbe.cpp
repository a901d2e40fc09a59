// Calls one numerical routine of the reduction library with arguments from standard input,
// so that tests can drive it as a separate program and read what it writes.
//
//   ReductionProbe NAME        (NAME:D for the double-precision form where there is one)
//
// Standard input holds, in free format, the routine's in and in/out arguments in the order
// of its argument list: the scalars first, then the arrays, whose lengths follow from the
// scalars (a histogram's abscissae one more than its count; logicals as T or F). The probe
// calls the routine once and writes what the routine writes, a line "=", then every out
// and in/out argument in list order, one per line (an array on one line at the length its
// count gives after the call), a function's result last.
//
// Each routine is one entry of the registry below; a new routine is a new entry.
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "reduction/AbsorptionAnnulus.h"
#include "reduction/ArrayHelpers.h"
#include "reduction/CylinderCorrections.h"
#include "reduction/DoubleScattering.h"
#include "reduction/GaussIntegrate.h"
#include "reduction/NonlinearFit.h"
#include "reduction/Rebin.h"
#include "reduction/SmallMatrix.h"
#include "reduction/Smoothing.h"
#include "reduction/Spline.h"
#include "reduction/Statistics.h"
#include "reduction/VanadiumPeaks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

// The whole of standard input, read in steps: each step re-reads what the steps before
// read (into the same variables) and then its own values, so scalars and arrays may share
// lines in any layout.
class ProbeInput {
public:
    // Takes in the input line by line until ReadLine reports a non-zero status, so nothing is left
    // on the keyboard unit afterwards. The newline put after each line keeps its last value apart
    // from the first value of the next.
    explicit ProbeInput(std::string routine) : routine_(std::move(routine))
    {
        std::string line;
        while (ReadLine(kKeyboardUnit, line) == 0) text_ += line + "\n";
    }
    // Adds the new variables to the targets of the earlier calls and converts the text again from
    // its start. After Read(M, N, IPRINT), a call with five arrays fills the three scalars again
    // and then the arrays. Variables of earlier calls must therefore still exist, and a change
    // made to one between two calls is overwritten. Arrays need their final size before they are
    // passed.
    template <class... A>
    void Read(A&... values)
    {
        const ReadTargets more = MakeReadTargets(values...);
        targets_.insert(targets_.end(), more.begin(), more.end());
        const int status = ReadFreeTargetsFromString(text_, targets_);
        // Input that is too short gets a message of its own; other failures pass on the text of
        // the last read error.
        if (status == kEndOfFile)
            ErrorStop("ReductionProbe " + routine_ + ": the input ended before all arguments were read");
        if (status != 0) ErrorStop("ReductionProbe " + routine_ + ": " + LastReadError());
    }

private:
    // Used only to name the routine in the error messages.
    std::string routine_;
    // Fixed once the constructor has run, which is what lets each Read start again from the first
    // character.
    std::string text_;
    // Grows with each Read and is never cleared; its order is the order in which the values must
    // stand in the input.
    ReadTargets targets_;
};

// Gives a zero-filled vector. A negative count is raised to 0 before the cast, since -1 turned
// into std::size_t would ask for an enormous array.
template <class T>
std::vector<T> Sized(int count)
{
    return std::vector<T>(static_cast<std::size_t>(std::max(count, 0)), T(0));
}

// Writes the first count values, but never more than the vector holds: 10 values with a count of 7
// after the call give 7, and 3 values with a count of 5 give 3. A negative count writes an empty
// span.
template <class T>
void WriteArray(const std::vector<T>& values, int count)
{
    const std::size_t length = std::min(values.size(), static_cast<std::size_t>(std::max(count, 0)));
    WriteFree(kScreenUnit, std::span<const T>(values.data(), length));
}

// Belongs after the routine's call and before the first result, so that messages the routine sends
// to the screen stay ahead of the "=" line.
void Separator() { WriteLine(kScreenUnit, "="); }

// Reads two steps deep: M and N must be known before the arrays can be sized. XN and THETA are
// inputs here, while RD, FN, GN and DN go in as zeros and only appear in the results.
template <class Real>
void ProbeVB06A(ProbeInput& in)
{
    int M = 0, N = 0, IPRINT = 0;
    in.Read(M, N, IPRINT);
    auto XD = Sized<Real>(M), YD = XD, WD = XD, RD = XD;
    auto XN = Sized<Real>(N), FN = XN, GN = XN, DN = XN, THETA = XN;
    in.Read(XD, YD, WD, XN, THETA);
    VB06A(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, IPRINT);
    Separator();
    // M and N are written as they stand after the call, and the same values then set the lengths
    // of the arrays below.
    WriteFree(kScreenUnit, M);
    WriteFree(kScreenUnit, N);
    // The list holds pointers because a braced list of the vectors themselves would copy each one.
    for (const auto* v : {&XD, &YD, &WD, &RD}) WriteArray(*v, M);
    for (const auto* v : {&XN, &FN, &GN, &DN, &THETA}) WriteArray(*v, N);
}

// Takes the same argument list as ProbeVB06A, but only the data arrays come from the input; XN and
// THETA start as zeros and are written with the results.
template <class Real>
void ProbeSplineAutoKnots(ProbeInput& in)
{
    int M = 0, N = 0, IPRINT = 0;
    in.Read(M, N, IPRINT);
    auto XD = Sized<Real>(M), YD = XD, WD = XD, RD = XD;
    auto XN = Sized<Real>(N), FN = XN, GN = XN, DN = XN, THETA = XN;
    in.Read(XD, YD, WD);
    SplineAutoKnots(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, IPRINT);
    Separator();
    WriteFree(kScreenUnit, M);
    WriteFree(kScreenUnit, N);
    for (const auto* v : {&XD, &YD, &WD, &RD}) WriteArray(*v, M);
    for (const auto* v : {&XN, &FN, &GN, &DN, &THETA}) WriteArray(*v, N);
}

// X is read with the other scalars although it stands last in the call. The arrays are not written
// back, so the value is the only result.
template <class Real>
void ProbeHermiteValue(ProbeInput& in)
{
    int IOPT = 0, N = 0;
    Real X = 0;
    in.Read(IOPT, N, X);
    auto XN = Sized<Real>(N), FN = XN, GN = XN;
    in.Read(XN, FN, GN);
    const Real value = HermiteValue(IOPT, N, XN, FN, GN, X);
    Separator();
    WriteFree(kScreenUnit, value);
}

// Of the three arrays read, only e is written again. The vector s goes in empty, so its line shows
// what the routine put there, up to n values.
void ProbeSplineSmooth(ProbeInput& in)
{
    int n = 0, mirror = 0, knots = 0;
    bool useErrors = false;
    in.Read(n, useErrors, mirror, knots);
    auto x = Sized<float>(n), y = x, e = x;
    in.Read(x, y, e);
    std::vector<float> s;
    SplineSmooth(x, y, e, n, useErrors, mirror, knots, s);
    Separator();
    WriteArray(e, n);
    WriteFree(kScreenUnit, n);
    WriteArray(s, n);
}

// Number of x values for count data points: 4 points need 4, or 5 as a histogram. A count of 0 or
// less gives 0 in both cases, so an empty histogram has no lone edge.
int Abscissae(int count, bool histogram) { return count > 0 ? count + (histogram ? 1 : 0) : 0; }

void ProbeDropZeroErrors(ProbeInput& in)
{
    int n = 0;
    bool histogram = false;
    in.Read(n, histogram);
    auto x = Sized<float>(Abscissae(n, histogram)), y = Sized<float>(n), e = y;
    in.Read(x, y, e);
    DropZeroErrors(x, y, e, n, histogram);
    Separator();
    // Uses n after the call: if a histogram of 5 points is cut down to 3, this line holds 4
    // abscissae and the next two hold 3 values each.
    WriteArray(x, Abscissae(n, histogram));
    WriteArray(y, n);
    WriteArray(e, n);
    WriteFree(kScreenUnit, n);
}

void ProbeCutRange(ProbeInput& in)
{
    int n = 0;
    bool histogram = false;
    float xmin = 0, xmax = 0;
    in.Read(n, histogram, xmin, xmax);
    auto x = Sized<float>(Abscissae(n, histogram)), y = Sized<float>(n), e = y;
    in.Read(x, y, e);
    // The output vectors go in empty and are written by m, the count the call leaves, not by the
    // input count n.
    std::vector<float> x2, y2, e2;
    int m = 0;
    CutRange(x, y, e, n, histogram, x2, y2, e2, m, xmin, xmax);
    Separator();
    WriteArray(x2, Abscissae(m, histogram));
    WriteArray(y2, m);
    WriteArray(e2, m);
    WriteFree(kScreenUnit, m);
}

void ProbeRebinData(ProbeInput& in)
{
    int nIn = 0, nOut = 0;
    bool histIn = false, histOut = false;
    in.Read(nIn, histIn, nOut, histOut);
    auto xIn = Sized<float>(Abscissae(nIn, histIn)), yIn = Sized<float>(nIn), eIn = yIn;
    auto xOut = Sized<float>(Abscissae(nOut, histOut));
    in.Read(xIn, yIn, eIn, xOut);
    std::vector<float> yOut, eOut;
    REBIN_DATA(xIn, yIn, eIn, nIn, histIn, xOut, yOut, eOut, nOut, histOut);
    Separator();
    // nOut and histOut are read again after the call, because both are written as results and
    // together set the length of xOut.
    WriteArray(xOut, Abscissae(nOut, histOut));
    WriteArray(yOut, nOut);
    WriteArray(eOut, nOut);
    WriteFree(kScreenUnit, nOut);
    WriteFree(kScreenUnit, histOut);
}

// ---- the nonlinear fit, its solver, the statistical functions and the small matrix helpers:
// their messages go to the screen.

void MessagesOnScreen()
{
    // Works through a reference, so the units stay set for later calls of the library. A probe
    // must call this before its routine, or messages go to whatever units were set before.
    FitMessageSettings& shared = FitMessages();
    shared.FitMessageUnit = kScreenUnit;
    shared.MA10MessageUnit = kScreenUnit;
    shared.MatrixPrintUnit = kScreenUnit;
}

// Counts whole columns of the leading dimension, unused rows included: leading 5 with 2 columns is
// 10 values, even if the matrix has 3 rows. A dimension of 0 or less gives 0.
int MatrixLength(int leading, int columns) { return leading > 0 && columns > 0 ? leading * columns : 0; }

// Elements spanned by count values at a step: 4 values at step 2 or -2 span 1 + 3 * 2 = 7. Step 0
// needs a single element, and a count of 0 or less needs none.
int StridedLength(int count, int increment) { return count > 0 ? 1 + (count - 1) * std::abs(increment) : 0; }

// V1 exp(-V2 x) + V3; parameters that make it overflow are refused.
void DecayModel(float x, const std::vector<float>& V, std::vector<float>& D, float& F, int& IFL)
{
    // V = {2, 0.5, 1} at x = 2 gives decay = exp(-1) = 0.368, F = 1.736 and the derivatives D =
    // {0.368, -1.472, 1}. V and D must hold at least three elements.
    const float decay = std::exp(-V[1] * x);
    F = V[0] * decay + V[2];
    D[0] = decay;
    D[1] = -V[0] * x * decay;
    D[2] = 1.0f;
    // D[0] needs no test of its own: an infinite decay makes F infinite, or NaN when V[0] is 0.
    // D[1] does, since the factor x can overflow it while F is still finite. IFL is set here but
    // never cleared.
    if (!std::isfinite(F) || !std::isfinite(D[1])) IFL = 1;
}

void ProbeNonlinearFit(ProbeInput& in)
{
    MessagesOnScreen();
    int M = 0, N = 0, IA = 0, MAXIT = 0;
    in.Read(M, N, IA, MAXIT);
    // DecayModel always uses three parameters, so another N is refused before the arrays are read.
    if (N != 3) ErrorStop("ReductionProbe NonlinearFit: the model V1 exp(-V2 x) + V3 has 3 parameters, not " +
                          std::to_string(N));
    auto X = Sized<float>(M), Y = X, W = X;
    auto V = Sized<float>(N);
    in.Read(X, Y, W, V);
    std::vector<float> F, SD, A;
    NonlinearFit(DecayModel, X, Y, W, F, M, V, SD, N, A, IA, MAXIT);
    Separator();
    WriteArray(F, M);
    WriteArray(V, N);
    WriteArray(SD, N);
    // A is written with its full leading dimension, IA values for each of the N columns, as far as
    // the call has sized it.
    WriteArray(A, MatrixLength(IA, N));
}

// Has no results to write: the printed matrix comes before the "=" line and nothing follows it.
// The input must hold IA * NC values, not NR * NC.
void ProbeMatrixPrint(ProbeInput& in)
{
    MessagesOnScreen();
    int NR = 0, NC = 0, IA = 0;
    in.Read(NR, NC, IA);
    auto A = Sized<float>(MatrixLength(IA, NC));
    in.Read(A);
    MatrixPrint(A, NR, NC, IA);
    Separator();
}

// A and B are both read and written at full leading dimension. IFAIL is not part of the input; it
// starts at 0 and is written last.
void ProbeMA10(ProbeInput& in)
{
    MessagesOnScreen();
    int N = 0, M = 0, JOB = 0, IA = 0, IB = 0, IFAIL = 0;
    in.Read(N, M, JOB, IA, IB);
    auto A = Sized<float>(MatrixLength(IA, N)), B = Sized<float>(MatrixLength(IB, M));
    in.Read(A, B);
    MA10(A, B, N, M, IFAIL, JOB, IA, IB);
    Separator();
    WriteArray(A, MatrixLength(IA, N));
    WriteArray(B, MatrixLength(IB, M));
    WriteFree(kScreenUnit, IFAIL);
}

void ProbeDotProduct(ProbeInput& in)
{
    int N = 0, INCX = 0, INCY = 0;
    in.Read(N, INCX, INCY);
    // The input holds the skipped elements too: N = 3 with steps 2 and 1 takes 5 values for X and
    // then 3 for Y.
    auto X = Sized<float>(StridedLength(N, INCX)), Y = Sized<float>(StridedLength(N, INCY));
    in.Read(X, Y);
    const float value = DotProduct(N, X, INCX, Y, INCY);
    Separator();
    WriteFree(kScreenUnit, value);
}

void ProbeSA01A(ProbeInput& in)
{
    MessagesOnScreen();
    float CHI2 = 0, PROB = 0;
    int NDF = 0;
    in.Read(CHI2, NDF);
    SA01A(CHI2, NDF, PROB);
    Separator();
    WriteFree(kScreenUnit, PROB);
}

void ProbeGMMMA(ProbeInput& in)
{
    float X = 0, G = 0;
    int IER = 0;
    in.Read(X);
    GMMMA(X, G, IER);
    Separator();
    WriteFree(kScreenUnit, G);
    WriteFree(kScreenUnit, IER);
}

void ProbeLogGamma(ProbeInput& in)
{
    float X = 0;
    in.Read(X);
    const float value = LogGamma(X);
    Separator();
    WriteFree(kScreenUnit, value);
}

// The routine is a template argument, and Argument picks the overload: float or double input, with
// a float result in both forms.
template <class Argument, float (*Function)(Argument)>
void ProbeErrorFunction(ProbeInput& in)
{
    Argument x = 0;
    in.Read(x);
    const float value = Function(x);
    Separator();
    WriteFree(kScreenUnit, value);
}

void ProbeGaussianRandom(ProbeInput& in)
{
    float SIGMA = 0, R = 0;
    in.Read(SIGMA);
    GaussianRandom(SIGMA, R);
    Separator();
    WriteFree(kScreenUnit, R);
}

void ProbeCentresToEdges(ProbeInput& in)
{
    int n = 0;
    bool edgesGiven = false;
    in.Read(n, edgesGiven);
    // The flag swaps the two lengths: with n = 4, T reads 5 values and writes up to 4, while F
    // reads 4 and writes up to 5.
    const int outCount = edgesGiven ? std::max(n, 0) : n + 1;
    auto values = Sized<float>(edgesGiven ? n + 1 : n);
    in.Read(values);
    std::vector<float> out;
    CentresToEdges(values, n, edgesGiven, out);
    Separator();
    WriteFree(kScreenUnit, edgesGiven);
    WriteArray(out, outCount);
}

void ProbeInvertLU(ProbeInput& in)
{
    int n = 0, lda = 0;
    in.Read(n, lda);
    auto A = Sized<float>(MatrixLength(lda, n));
    in.Read(A);
    // Sized before the call, at the same leading dimension as A; only this matrix is written as a
    // result.
    auto inverse = Sized<float>(MatrixLength(lda, n));
    InvertLU(A, inverse, n, lda);
    Separator();
    WriteArray(inverse, MatrixLength(lda, n));
}

// ---- the cylinder absorption corrections and the multiple-scattering estimate: their
// messages go to the screen.

void ProbeCylinderCorrections(ProbeInput& in)
{
    float tth = 0, r1 = 0, r2 = 0, r3 = 0, r4 = 0, sw = 0, muS = 0, muC = 0, muF = 0;
    in.Read(tth, r1, r2, r3, r4, sw, muS, muC, muF);
    float aSample = 0, aCan = 0, aCanSample = 0, aFurnaceAll = 0, aFurnaceCan = 0, aFurnace = 0;
    CylinderCorrections(tth, r1, r2, r3, r4, sw, muS, muC, muF, aSample, aCan, aCanSample, aFurnaceAll, aFurnaceCan,
                        aFurnace);
    Separator();
    // muC and muF are written again ahead of the six factors, as the call may change them; muS and
    // the dimensions are not.
    for (const float v : {muC, muF, aSample, aCan, aCanSample, aFurnaceAll, aFurnaceCan, aFurnace})
        WriteFree(kScreenUnit, v);
}

void ProbeAnnulusAttenuation(ProbeInput& in)
{
    float t = 0, R1 = 0, R2 = 0, annulusIn = 0, annulusOut = 0, sampleIn = 0, sampleOut = 0;
    in.Read(t, R1, R2, annulusIn, annulusOut, sampleIn, sampleOut);
    float sampleFactor = 0, annulusFactor = 0, annulusWithSample = 0;
    AnnulusAttenuation(t, R1, R2, annulusIn, annulusOut, sampleIn, sampleOut, sampleFactor, annulusFactor,
                       annulusWithSample);
    Separator();
    for (const float v : {sampleFactor, annulusFactor, annulusWithSample}) WriteFree(kScreenUnit, v);
}

void ProbeDoubleScattering(ProbeInput& in)
{
    float R = 0, H = 0, mu = 0, muSc = 0;
    in.Read(R, H, mu, muSc);
    // The result is double although the four inputs are float.
    double result = 0;
    DoubleScattering(R, H, mu, muSc, result);
    Separator();
    WriteFree(kScreenUnit, result);
}

void ProbeDoubleScatteringDirect(ProbeInput& in)
{
    double a = 0, b = 0, result = 0;
    in.Read(a, b);
    DoubleScatteringDirect(a, b, result);
    Separator();
    WriteFree(kScreenUnit, result);
}

void ProbeSecondScatterAverage(ProbeInput& in)
{
    std::array<double, 3> omega{};
    double alpha = 0, a = 0, b = 0;
    // The three values of omega come first in the input, before the scalars. Their number is
    // fixed, so one Read is enough.
    in.Read(omega, alpha, a, b);
    const double value = SecondScatterAverage(omega, alpha, a, b);
    Separator();
    WriteFree(kScreenUnit, value);
}

void ProbeIlluminatedArea(ProbeInput& in)
{
    float r = 0, w = 0;
    in.Read(r, w);
    const float value = IlluminatedArea(r, w);
    Separator();
    WriteFree(kScreenUnit, value);
}

// ---- spectrum smoothing, peak bridging and the vanadium peak removal

void ProbeSmoothSpectrum(ProbeInput& in)
{
    int n = 0, i1 = 0, i2 = 0, m = 0;
    in.Read(n, i1, i2, m);
    auto y = Sized<float>(n);
    in.Read(y);
    // Works on y in place, so the line written shows the whole spectrum, including points outside
    // the range asked for.
    SmoothSpectrum(n, y, i1, i2, m);
    Separator();
    WriteArray(y, n);
}

void ProbeSmoothWithErrors(ProbeInput& in)
{
    int n = 0, i1 = 0, i2 = 0, m = 0;
    in.Read(n, i1, i2, m);
    auto y = Sized<float>(n), e = y;
    in.Read(y, e);
    SmoothWithErrors(n, y, e, i1, i2, m);
    Separator();
    WriteArray(y, n);
    WriteArray(e, n);
}

void ProbeBridgePeak(ProbeInput& in)
{
    int n = 0, c = 0, a = 0, f = 0;
    in.Read(n, c, a, f);
    auto y = Sized<float>(n);
    in.Read(y);
    BridgePeak(n, y, c, a, f);
    Separator();
    WriteArray(y, n);
}

void ProbeRemoveVanadiumPeaks(ProbeInput& in)
{
    int n = 0, m = 0;
    float wavelength = 0, u = 0, v = 0, w = 0;
    in.Read(n, m, wavelength, u, v, w);
    // All three arrays have n values, with no extra edge for x. x is read but not written back.
    auto x = Sized<float>(n), y = x, e = x;
    in.Read(x, y, e);
    RemoveVanadiumPeaks(n, x, y, e, m, wavelength, u, v, w);
    Separator();
    WriteArray(y, n);
    WriteArray(e, n);
}

using Probe = std::function<void(ProbeInput&)>;

// The map is built on first use, so the Registration constants below can fill it while they are
// being initialised, before main starts.
std::map<std::string, Probe>& Registry()
{
    static std::map<std::string, Probe> registry;
    return registry;
}

struct Registration {
    // emplace keeps an existing entry, so a second registration under the same name has no effect.
    // Each name must be unique.
    Registration(const std::string& name, Probe probe) { Registry().emplace(name, std::move(probe)); }
};

// Spline fitting, rebinning and the array helpers.
const Registration kVB06A("VB06A", ProbeVB06A<float>);
// The ":D" is simply part of the key; nothing parses it. A double-precision form exists only where
// it has its own entry, and names must match exactly, including case.
const Registration kVB06AD("VB06A:D", ProbeVB06A<double>);
const Registration kSplineAutoKnots("SplineAutoKnots", ProbeSplineAutoKnots<float>);
const Registration kSplineAutoKnotsD("SplineAutoKnots:D", ProbeSplineAutoKnots<double>);
const Registration kHermiteValue("HermiteValue", ProbeHermiteValue<float>);
const Registration kHermiteValueD("HermiteValue:D", ProbeHermiteValue<double>);
const Registration kSplineSmooth("SplineSmooth", ProbeSplineSmooth);
const Registration kDropZeroErrors("DropZeroErrors", ProbeDropZeroErrors);
const Registration kCutRange("CutRange", ProbeCutRange);
const Registration kRebinData("REBIN_DATA", ProbeRebinData);

// Nonlinear fit, positive definite solver, statistical functions and small matrix helpers.
const Registration kNonlinearFit("NonlinearFit", ProbeNonlinearFit);
const Registration kMatrixPrint("MatrixPrint", ProbeMatrixPrint);
const Registration kMA10("MA10", ProbeMA10);
const Registration kDotProduct("DotProduct", ProbeDotProduct);
const Registration kSA01A("SA01A", ProbeSA01A);
const Registration kGMMMA("GMMMA", ProbeGMMMA);
const Registration kLogGamma("LogGamma", ProbeLogGamma);
// The same function name serves this entry and the next; the first template argument decides which
// overload is taken.
const Registration kErrorFunction("ErrorFunction", ProbeErrorFunction<float, ErrorFunction>);
const Registration kErrorFunctionD("ErrorFunction:D", ProbeErrorFunction<double, ErrorFunction>);
const Registration kErrorFunctionComplement("ErrorFunctionComplement",
                                            ProbeErrorFunction<float, ErrorFunctionComplement>);
const Registration kErrorFunctionComplementD("ErrorFunctionComplement:D",
                                             ProbeErrorFunction<double, ErrorFunctionComplement>);
const Registration kGaussianRandom("GaussianRandom", ProbeGaussianRandom);
const Registration kCentresToEdges("CentresToEdges", ProbeCentresToEdges);
const Registration kInvertLU("InvertLU", ProbeInvertLU);

// Cylinder absorption corrections and multiple scattering.
const Registration kCylinderCorrections("CylinderCorrections", ProbeCylinderCorrections);
const Registration kAnnulusAttenuation("AnnulusAttenuation", ProbeAnnulusAttenuation);
const Registration kDoubleScattering("DoubleScattering", ProbeDoubleScattering);
const Registration kDoubleScatteringDirect("DoubleScatteringDirect", ProbeDoubleScatteringDirect);
const Registration kSecondScatterAverage("SecondScatterAverage", ProbeSecondScatterAverage);
const Registration kIlluminatedArea("IlluminatedArea", ProbeIlluminatedArea);

// Spectrum smoothing, peak bridging and the vanadium peak removal.
const Registration kSmoothSpectrum("SmoothSpectrum", ProbeSmoothSpectrum);
const Registration kSmoothWithErrors("SmoothWithErrors", ProbeSmoothWithErrors);
const Registration kBridgePeak("BridgePeak", ProbeBridgePeak);
const Registration kRemoveVanadiumPeaks("RemoveVanadiumPeaks", ProbeRemoveVanadiumPeaks);

// Checks the name before ProbeInput is built, so a wrong name is reported without waiting for
// standard input. Both checks rely on ErrorStop not returning, since the lines after them use
// arguments[1] and the entry found. Arguments after the name are ignored.
void RunReductionProbe()
{
    const auto& arguments = CommandLine();
    if (arguments.size() < 2) ErrorStop("Usage: ReductionProbe NAME (NAME:D for double precision), arguments on standard input");
    const std::string& name = arguments[1];
    const auto entry = Registry().find(name);
    if (entry == Registry().end()) ErrorStop("ReductionProbe: no routine named " + name);
    ProbeInput input(name);
    entry->second(input);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunReductionProbe); }
