#pragma once
// Weighted nonlinear least squares by damped Gauss-Newton steps, with the covariance matrix
// and standard deviations of the parameters, the chi-square probability of the fit, an
// iteration log and a printed report; and the paged listing of a matrix. Reals are single
// precision. Arrays are 0-based vectors holding the 1-based elements; matrices are stored by
// columns with a leading dimension. Inputs must hold their counts; outputs are enlarged to
// their counts when shorter. The message units are the shared FitMessages() words.
#include "reduction/Statistics.h"

#include <functional>
#include <span>
#include <vector>

// The model: given the abscissa x and the parameters V(1..N), F is the model value and
// D(1..N) its derivatives with respect to the parameters; a non-zero IFL refuses V.
using FitModel = std::function<void(float x, const std::vector<float>& V, std::vector<float>& D, float& F, int& IFL)>;

// Fits V(1..N) to Y(1..M) at X(1..M) with weights W (each squared difference times W) by
// damped Gauss-Newton steps until no step moves a parameter by more than a tenth of its
// standard deviation, the count of model passes reaches MAXIT, or no reduction is
// predicted. On return F(1..M) holds the fitted values, A the covariance matrix
// (leading dimension IA) and SD the standard deviations. With FitMessageUnit positive the
// iteration log and the report are written there. Fewer than N+1 points end the program.
void NonlinearFit(const FitModel& DERIV, const std::vector<float>& X, const std::vector<float>& Y,
                  const std::vector<float>& W, std::vector<float>& F, int M, std::vector<float>& V,
                  std::vector<float>& SD, int N, std::vector<float>& A, int IA, int MAXIT);

// Writes rows 1..NR and columns 1..NC of A (leading dimension IA) on MatrixPrintUnit in
// pages of five columns and thirty rows.
void MatrixPrint(std::span<const float> A, int NR, int NC, int IA);
