#pragma once
// Small numerical routines of the reduction library, all in single precision: the
// positive definite solver MA10 with its strided dot product, the chi-square probability
// SA01A, the gamma function GMMMA and its logarithm, the error function and its
// complement, and a normal deviate.
//
// Matrices are stored by columns with a leading dimension: element (i, j), counted from 1,
// is at index (i-1) + (j-1)*IA. The spans must hold every element the counts reach; a
// shorter one ends the program with a message.
#include <span>

// The message channels of the nonlinear fit, its solver and its matrix listing, shared by
// the whole run: 0 is silent, a positive value names the unit written to.
struct FitMessageSettings {
    int FitMessageUnit = 0;    // NonlinearFit's log and report, SA01A's out-of-range record
    int MA10MessageUnit = 0;   // MA10's "not positive definite" record
    int MA10FailColumn = 0;    // column at which the last MA10 call failed, 0 after success
    int MatrixPrintUnit = 0;   // MatrixPrint's pages
    int MatrixPrintCalls = 0;  // MatrixPrint numbers its calls in the run on its page headings
};
FitMessageSettings& FitMessages();

// Sum of X(ix)*Y(iy) over N pairs; ix starts at 1 (or at 1-(N-1)*INCX when INCX < 0) and
// steps by INCX, likewise iy. X[0] holds X(1). 0 when N <= 0.
float DotProduct(int N, std::span<const float> X, int INCX, std::span<const float> Y, int INCY);

// Solves A X = B for a symmetric positive definite A (its lower triangle given) and M
// right-hand sides by the factorisation A = U'U. JOB = 0: factorise and solve; JOB >= 1:
// also invert; JOB < 0: invert from the factor an earlier call left in the upper triangle.
// A solve keeps the strict lower triangle and leaves U in the upper one; an inversion
// leaves the inverse in both. IFAIL = 1 (and MA10FailColumn the column) when a pivot is
// not positive.
void MA10(std::span<float> A, std::span<float> B, int N, int M, int& IFAIL, int JOB, int IA, int IB);

// The probability that a chi-square variable with NDF degrees of freedom exceeds CHI2.
// Out-of-range arguments give 0 and a two-line record on FitMessageUnit (none when it is 0).
void SA01A(float CHI2, int NDF, float& PROB);

// The gamma function: IER 0; 1 at (or within 1e-6 of) a pole, or for a NaN or -infinity
// (G = 1); 2 above 30 (G = 1e36).
void GMMMA(float X, float& G, int& IER);

// ln GMMMA(X); a failing GMMMA writes " ERROR IN GMMMA IER = n" on the screen.
float LogGamma(float X);

// erf and 1 - erf by the rational approximation 7.1.28 of Abramowitz and Stegun. The double
// forms round their argument to single precision first.
float ErrorFunction(float x);
float ErrorFunction(double x);
float ErrorFunctionComplement(float x);
float ErrorFunctionComplement(double x);

// A normal deviate of standard deviation SIGMA: the sum of twelve uniform numbers less 6.
// The generator is seeded from the clock on every call, so calls within one second repeat.
void GaussianRandom(float SIGMA, float& R);
