#pragma once
// X-ray form factors of a mixture of atom types (pair weights, averages, the Compton column)
// and the paramagnetic scattering of a magnetic ion, as the factor programs write them.
#include <array>
#include <string>
#include <vector>

constexpr float kSixteenPiSquared = 157.91368f;  // b values are typed per (sin theta / lambda)^2

struct XrayType {
    float concentration = 0;
    // a1, b1, a2, b2, a3, b3, a4, b4, c, f', f''; the b values already divided by 16 pi^2
    std::array<float, 11> coefficients{};
    float electrons = 0;  // effective number of electrons, for the Compton column
};

// What is written beside Q and y: the pair weights, or one average.
enum class XrayOption { PairWeights = 1, DivideByMeanSquare = 2, DivideBySquaredMean = 3, MeanSquare = 4, SquaredMean = 5 };
XrayOption XrayOptionFromNumber(int number);  // any number other than 2 to 5 is option 1

// The real part of the form factor (f' included) at s = Q^2.
float XrayFormFactor(const XrayType& type, float s);
// The Compton term sum c_i Z_i S(t_i) (1 + k s)^3 0.28179^2, k = 0.0486 lambda / 16 pi^2.
float ComptonColumn(const std::vector<XrayType>& types, float q, float wavelength);

// The values of one output line: Q, y', then the pair weights or the chosen average, then
// the Compton value when asked for. Options 2 and 3 with an average of 0 give false and the
// reason in `problem`.
bool XrayLine(const std::vector<XrayType>& types, XrayOption option, bool compton, float wavelength, float q, float y,
              std::vector<float>& values, std::string& problem);

// The paramagnetic term 0.0484 c mu^2 f(Q)^2 with f from a1, b1, a2, b2, a3, b3, c (b values
// already divided by 16 pi^2).
float ParamagneticTerm(const std::array<float, 7>& coefficients, float concentration, float moment, float q);
