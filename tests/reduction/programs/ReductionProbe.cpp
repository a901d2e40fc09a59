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
#include "reduction/ArrayHelpers.h"
#include "reduction/Rebin.h"
#include "reduction/Spline.h"

#include <algorithm>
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
    explicit ProbeInput(std::string routine) : routine_(std::move(routine))
    {
        std::string line;
        while (ReadLine(kKeyboardUnit, line) == 0) text_ += line + "\n";
    }
    template <class... A>
    void Read(A&... values)
    {
        const ReadTargets more = MakeReadTargets(values...);
        targets_.insert(targets_.end(), more.begin(), more.end());
        const int status = ReadFreeTargetsFromString(text_, targets_);
        if (status == kEndOfFile)
            ErrorStop("ReductionProbe " + routine_ + ": the input ended before all arguments were read");
        if (status != 0) ErrorStop("ReductionProbe " + routine_ + ": " + LastReadError());
    }

private:
    std::string routine_;
    std::string text_;
    ReadTargets targets_;
};

template <class T>
std::vector<T> Sized(int count)
{
    return std::vector<T>(static_cast<std::size_t>(std::max(count, 0)), T(0));
}

template <class T>
void WriteArray(const std::vector<T>& values, int count)
{
    const std::size_t length = std::min(values.size(), static_cast<std::size_t>(std::max(count, 0)));
    WriteFree(kScreenUnit, std::span<const T>(values.data(), length));
}

void Separator() { WriteLine(kScreenUnit, "="); }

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
    WriteFree(kScreenUnit, M);
    WriteFree(kScreenUnit, N);
    for (const auto* v : {&XD, &YD, &WD, &RD}) WriteArray(*v, M);
    for (const auto* v : {&XN, &FN, &GN, &DN, &THETA}) WriteArray(*v, N);
}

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
    WriteArray(xOut, Abscissae(nOut, histOut));
    WriteArray(yOut, nOut);
    WriteArray(eOut, nOut);
    WriteFree(kScreenUnit, nOut);
    WriteFree(kScreenUnit, histOut);
}

using Probe = std::function<void(ProbeInput&)>;

std::map<std::string, Probe>& Registry()
{
    static std::map<std::string, Probe> registry;
    return registry;
}

struct Registration {
    Registration(const std::string& name, Probe probe) { Registry().emplace(name, std::move(probe)); }
};

// Spline fitting, rebinning and the array helpers.
const Registration kVB06A("VB06A", ProbeVB06A<float>);
const Registration kVB06AD("VB06A:D", ProbeVB06A<double>);
const Registration kSplineAutoKnots("SplineAutoKnots", ProbeSplineAutoKnots<float>);
const Registration kSplineAutoKnotsD("SplineAutoKnots:D", ProbeSplineAutoKnots<double>);
const Registration kHermiteValue("HermiteValue", ProbeHermiteValue<float>);
const Registration kHermiteValueD("HermiteValue:D", ProbeHermiteValue<double>);
const Registration kSplineSmooth("SplineSmooth", ProbeSplineSmooth);
const Registration kDropZeroErrors("DropZeroErrors", ProbeDropZeroErrors);
const Registration kCutRange("CutRange", ProbeCutRange);
const Registration kRebinData("REBIN_DATA", ProbeRebinData);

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
