#pragma once
// Multiple scattering of a cylindrical sample of radius R and height H with attenuation
// coefficient mu, of which muSc is scattering: delta, the ratio of doubly to singly
// scattered intensity (isotropic scattering, incident and final directions perpendicular
// to the axis and 60 degrees apart), from a table in R mu and R/H or, outside it, by direct
// quadrature; then D = (muSc/mu) delta and
//   result = D + 0.693956559 D^2 + 0.370110165 D^3 + 0.160525235 D^4 + 0.058706371 D^5.
//
// The table is read once per run from the file named by DOUBLESCATTERING, else
// doublescattering.dat. When there is no such file a note names it once and every delta
// comes from the quadrature; a table that cannot be read ends the program with a message
// naming the file and the line. muSc = 0 gives 0; otherwise R, H and mu must be positive.
#include <array>
#include <string>

void DoubleScattering(float R, float H, float mu, float muSc, double& result);

// delta for a cylinder of radius a and height b in attenuation lengths, by the 9-point
// Gauss-Legendre rule in each of the six dimensions of the double part and two of the single.
void DoubleScatteringDirect(double a, double b, double& result);

// The mean over the cylinder (radius a, height b in attenuation lengths) of the attenuated
// path integral along -omega from a first scattering point reached by the incident beam
// (at the angle alpha from the final direction -x) to a second one, and out along -x.
double SecondScatterAverage(const std::array<double, 3>& omega, double alpha, double a, double b);

// The table in memory: X(0..37) values of R mu (X(0) = 0), Y(1..20) values of R/H,
// T(i, j) = delta at X(i), Y(j), with T(0, j) = 0. Index 0 of Y is unused.
constexpr int kTableRows = 37;
constexpr int kTableColumns = 20;
struct DoubleScatteringTable {
    enum class Status { NotRead, Loaded, Missing };
    Status status = Status::NotRead;
    std::string file;
    std::array<float, kTableRows + 1> X{};
    std::array<float, kTableColumns + 1> Y{};
    std::array<std::array<float, kTableColumns + 1>, kTableRows + 1> T{};
};
// The run's table (tests set its status back to NotRead to read another file).
DoubleScatteringTable& SharedDoubleScatteringTable();

// Reads the table file laid out in fixed columns (6 columns skipped, then ten values of 7
// characters with 4 decimals to a line): lines 1-4 the 37 values of R mu, 6-7 the 20 values
// of R/H, then for each R mu two lines of 20 values with two unread lines between pairs
// (rows at lines 10-11, 14-15, ...). Returns false (the table untouched) when there is no
// file of that name; any other failure ends the program with the file and the line.
bool ReadDoubleScatteringTable(const std::string& file, DoubleScatteringTable& table);

// delta by bilinear interpolation inside the table; false when (c, q) lies outside it.
bool InterpolateDoubleScattering(const DoubleScatteringTable& table, float c, float q, double& delta);
