#pragma once
// How atoms spread about the crystallographic sites of a space group: the folding of a box
// into one unit cell, the symmetry-equivalent positions of a site, the assignment of atoms
// to their nearest equivalent position and the refinement of the site, the displacements of
// all symmetry images about the site with their histograms, the anisotropic Gaussian fitted
// to the three-dimensional histogram, the principal axes of a symmetric 3x3 matrix, and the
// distances between averaged sites.
//
// Reduced coordinates are those of the configuration files: each component in [-1, 1), the
// cell spanned by its three half-edge vectors (the columns of B). "Fractions" are unit-cell
// fractions in [0, 1).
#include "config/Box.h"
#include "config/SpaceGroup.h"

#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <utility>
#include <vector>

using Vector3 = std::array<float, 3>;

// a - floor(a / b) b: in [0, b) for every a (the truncating remainder for a >= 0).
float PositiveMod(float a, float b);

// How the box is cut into unit cells: isym >= 1 cuts it into cells(0) x cells(1) x cells(2)
// along its edges; otherwise the mapping K takes box fractions to unit-cell coordinates,
// from which the origin offset is subtracted.
struct CellMapping {
    int isym = 1;
    std::array<int, 3> cells{1, 1, 1};
    Matrix3 K, inverseK;
    Vector3 origin{};
};
// K(i, j) = cells(j) A(i, j) / denominator and its inverse; false when K is singular.
bool SetMapping(CellMapping& mapping, const Matrix3& a, float denominator);
// Folds the reduced coordinates (three per atom) into one cell and makes `box` the cell's.
void FoldIntoCell(std::span<float> xyz, Matrix3& box, const CellMapping& mapping);

// One symmetry-equivalent position of a site and the operation's matrix.
struct Equivalent {
    Vector3 position{};
    Matrix3 rotation;
};
// The positions of a site from its first position p: for each operation code of the
// Wyckoff position (multiplicity / centring count of them) and each centring vector in
// order. Reduced (2v - 1) or, with asFractions, fractions v. A code outside the group's
// operations stops the program with a message.
std::vector<Equivalent> EquivalentPositions(const SpaceGroup& group, const WyckoffPosition& site, const Vector3& p,
                                            bool asFractions);

// N = transpose(W) W and h = transpose(W) W c0 with W the stacked R_k P.
struct SiteNormals {
    Matrix3 n;
    Vector3 h{};
    bool offDiagonal = false;  // N has off-diagonal elements
};
SiteNormals SiteNormalMatrix(const std::vector<Equivalent>& equivalents, const WyckoffPosition& site);

// The assignment of the atoms of one type to the equivalent positions of a site.
struct Assignment {
    std::vector<Vector3> centre;     // c(k), reduced
    std::vector<Vector3> deviation;  // centre - ideal position, half-cell units
    std::vector<int> count;          // atoms per position
    std::vector<std::pair<int, int>> list;  // (atom, position) from 0
    int found = 0;
    int passes = 0;
    bool settled = true;  // false when the pass limit ended the passes
};
constexpr int kAssignmentPassLimit = 100;
// Atoms first..last-1 (from 0). `offset` (half-cell units) is subtracted from every atom;
// when moveOffset is set the mean shift of the positions is added to it.
Assignment AssignAtoms(std::span<const float> xyz, int first, int last, const std::vector<Equivalent>& equivalents,
                       const Matrix3& metric, float maxDisplacement, Vector3& offset, bool moveOffset,
                       int passLimit = kAssignmentPassLimit);
// The refined first position p + P delta from the deviations of the assignment.
Vector3 RefineSite(const Assignment& assignment, const std::vector<Equivalent>& equivalents,
                   const SiteNormals& normals, const WyckoffPosition& site, const Vector3& p);

// The displacements of every symmetry image of the assigned atoms about the first position.
struct Displacements {
    Matrix3 s;        // mean of d d^T, half-cell units, over the images inside the sphere
    int inside = 0;   // images inside the sphere
    int inCube = 0;   // images counted in the cube histogram
    std::vector<double> squares;  // per position, sum of squared Cartesian displacements
    std::vector<float> radial;    // nb bins of width R / nb
    std::vector<float> cube;      // nb^3 cells of width 2R / nb; index (b1 nb + b2) nb + b3
};
Displacements GatherImages(std::span<const float> xyz, const std::vector<std::pair<int, int>>& list,
                           const Vector3& offset, const SpaceGroup& group, const Vector3& firstFraction,
                           const Matrix3& box, float maxDisplacement, int bins, int positions, bool cube,
                           bool radial);
// Cell centre j (from 0) of the cube as written and fitted: (j + 1 - int(nb / 2) - 0.5) 2R / nb.
float CubeCentre(int j, int bins, float maxDisplacement);

// Ties of the ten parameters: tie[n] (parameter number from 1, 0 = fixed) and factor.
struct ParameterTies {
    std::array<int, 10> tie{};
    std::array<float, 10> factor{};
};
// Symmetry flag 1: the reciprocal constraints of the site's row; 0: all free; any other
// flag leaves the matrix ties as they were.
void SetTies(ParameterTies& ties, int flag, const SpaceGroup& group, const WyckoffPosition& site);
// The free parameters in increasing order, then the others from position 10 downward;
// returns the number of free parameters.
int ListParameters(const ParameterTies& ties, std::array<int, 10>& list);
// Amplitude, centre 0 and the matrix 4 S^-1 spread over the ties. False when S is singular.
bool StartingParameters(const ParameterTies& ties, const Matrix3& s, int inCube, float maxDisplacement, int bins,
                        float volume, std::array<float, 10>& a);
// The Gaussian a1 sqrt(det M) exp(-d^T M d / 2), d = x - (a2, a3, a4), and its derivatives
// spread over the ties; tied entries of a are rewritten.
struct DisplacementModel {
    const ParameterTies* ties = nullptr;
    const std::vector<float>* positions = nullptr;  // three per point, unit-cell fractions
    Matrix3 m, inverse;
    float determinant = 0;
    void operator()(int& point, float x, std::span<float> a, float& y, std::span<float> dyda);
};

struct DisplacementFitControl {
    bool checkIterations = false;
    // Asked after each iteration when iterations are checked: true goes on. It may switch
    // checking off (the answers ended).
    std::function<bool()> askContinue;
    std::function<void(int iteration, float chisq, const std::array<float, 10>& a)> progress;
    int iterationLimit = 500;
    int rejectedLimit = 30;  // consecutive rejected steps
};
enum class DisplacementFitEnd { Converged, Stopped, IterationLimit, RejectedLimit, Singular };
struct DisplacementFit {
    std::array<float, 10> a{};
    std::array<float, 10> errors{};  // kept from the previous fit where a variance is negative
    int iterations = 0;
    float chisq = 0;
    DisplacementFitEnd end = DisplacementFitEnd::Converged;
};
// Fits the cube histogram (data at positions, three per point) from the starting values.
void FitDisplacements(const std::vector<float>& positions, const std::vector<float>& counts, const ParameterTies& ties,
                      DisplacementFitControl& control, DisplacementFit& fit);
// The fit's abscissae: H u for the cube centres, three per cell, in cube order.
std::vector<float> CubePositions(const Matrix3& halfInverse, int bins, float maxDisplacement);

// Eigenvalues d and eigenvectors (columns of v) of a symmetric matrix by cyclic Jacobi
// rotations; the part above the diagonal of a is destroyed. False after 50 sweeps.
bool Jacobi(Matrix3& a, Vector3& d, Matrix3& v, int& rotations);
// Descending order, columns of v with them; a later equal value comes first.
void SortEigen(Vector3& d, Matrix3& v);

// ---- distances between averaged sites ----
struct AveragedSite {
    const WyckoffPosition* site = nullptr;
    Vector3 mean{};    // fractions
    Vector3 spread{};  // fractions
};
struct DistanceCluster {
    int count = 0;
    double sum = 0, variance = 0;
    double distance() const { return sum / count; }
    double spread() const { return std::sqrt(variance / count); }
};
struct SitePairDistances {
    int first = 0, second = 0;  // sites from 1
    std::vector<DistanceCluster> clusters;  // by distance
};
struct PairDistanceListing {
    std::array<int, 3> enlargement{};
    std::vector<int> atoms;  // per site, in the enlarged cell
    std::vector<SitePairDistances> pairs;  // (1,1), (1,2) .. (ns,ns)
};
constexpr int kEnlargedAtomLimit = 100000;
// False (listing empty) when the enlarged cell would hold more than kEnlargedAtomLimit atoms.
bool ListPairDistances(const SpaceGroup& group, const std::vector<AveragedSite>& sites, const Matrix3& box,
                       const std::vector<float>& largest, float minimumSeparation, PairDistanceListing& listing);

// ---- the site's results as written ----

// b s b^T times `factor`, summed in double: the Cartesian form of a matrix in reduced units
// (factor 1 for s in half-cell units, 4 for s in whole-cell units).
Matrix3 Congruent(const Matrix3& b, const Matrix3& s, float factor);
// The anisotropic displacement parameters beta = 2 pi^2 s / divisor: divisor 4 for a mean of
// d d^T in half-cell units, 1 for a matrix already in cell units.
Matrix3 BetaMatrix(const Matrix3& s, float divisor);

struct RadialDensity {
    std::vector<float> centres;  // (b - 1/2) R / nb
    std::vector<float> density;  // count / (shell volume x all counts); 0 when nothing was counted
};
// The radial histogram of nb shells of width R / nb as a density per unit volume.
RadialDensity RadialHistogramDensity(const std::vector<float>& radial, float maxDisplacement);

// The mean-square displacement (per component) about one equivalent position: the summed
// squares over the images of the atoms assigned to it, each atom seen imagesPerPosition /
// multiplicity times; 0 when no image was counted.
float EquivalentMeanSquare(double squares, int assigned, int imagesPerPosition, int multiplicity);
