/*
 * Computes form factors and the weights derived from them at one Q value. XrayLine is the centre:
 * it gets each type's factor from XrayFormFactor, forms the concentration-weighted means, divides
 * the data by one of them if asked, and appends a ComptonColumn on request. ParamagneticTerm
 * stands apart and uses its own seven coefficients. Both form factor sums are evaluated in Q
 * squared.
 */
#include "UsefulData/FormFactors.h"

#include <cmath>

// A number outside 2 to 5 is taken as PairWeights and is not reported as an error.
XrayOption XrayOptionFromNumber(int number)
{
    return number >= 2 && number <= 5 ? static_cast<XrayOption>(number) : XrayOption::PairWeights;
}

float XrayFormFactor(const XrayType& type, float s)
{
    const auto& a = type.coefficients;
    return a[0] * std::exp(-a[1] * s) + a[2] * std::exp(-a[3] * s) + a[4] * std::exp(-a[5] * s) +
           a[6] * std::exp(-a[7] * s) + a[8] + a[9];
}

// At q = 0 the three exponential weights add up to 0.98468, so fraction starts at 0 and rises
// towards 0.98468. The electrons of a type must be above 0, as they stand in a divisor.
float ComptonColumn(const std::vector<XrayType>& types, float q, float wavelength)
{
    const float k = 0.0486f * wavelength / kSixteenPiSquared;
    const float s = q * q;
    float sum = 0;
    for (const XrayType& type : types) {
        const float t = 0.176f * q / std::pow(type.electrons, 2.0f / 3.0f);
        const float fraction = 0.98468f - 0.40406f * std::exp(-9.7647f * t) - 0.11411f * std::exp(-37.85f * t) -
                               0.46651f * std::exp(-3.0504f * t);
        sum += type.concentration * type.electrons * fraction;
    }
    const float recoil = 1 + k * s;
    return sum * recoil * recoil * recoil * 0.28179f * 0.28179f;
}

// The line starts with q and the divided y, then holds one mean or all the pair weights, then the
// Compton value if wanted. On false, values is untouched and problem says why.
bool XrayLine(const std::vector<XrayType>& types, XrayOption option, bool compton, float wavelength, float q, float y,
              std::vector<float>& values, std::string& problem)
{
    const float s = q * q;
    std::vector<float> f(types.size());
    float meanSquare = 0, meanReal = 0, meanImaginary = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
        f[i] = XrayFormFactor(types[i], s);
        const float c = types[i].concentration, fi = types[i].coefficients[10];
        meanSquare += c * (f[i] * f[i] + fi * fi);
        meanReal += c * f[i];
        meanImaginary += c * fi;
    }
    const float squaredMean = meanReal * meanReal + meanImaginary * meanImaginary;
    // Stays 1 for the options that do not divide, so the divisions below need no further cases.
    float divisor = 1;
    if (option == XrayOption::DivideByMeanSquare) divisor = meanSquare;
    if (option == XrayOption::DivideBySquaredMean) divisor = squaredMean;
    if (divisor == 0 || !std::isfinite(divisor)) {
        problem = std::string(option == XrayOption::DivideByMeanSquare ? "<f**2>" : "<f>**2") +
                  (divisor == 0 ? " is 0" : " overflows") + " at Q = " + std::to_string(q) +
                  ": the data cannot be divided by it";
        return false;
    }
    values.assign({q, y / divisor});
    if (option == XrayOption::MeanSquare) {
        values.push_back(meanSquare);
    } else if (option == XrayOption::SquaredMean) {
        values.push_back(squaredMean);
    } else {
        // Each unordered pair appears once: three types give 11, 12, 13, 22, 23, 33. Unlike pairs
        // are doubled to stand for both orders, so the weights before division add up to
        // squaredMean.
        for (std::size_t i = 0; i < types.size(); ++i)
            for (std::size_t j = i; j < types.size(); ++j) {
                float w = types[i].concentration * types[j].concentration *
                          (f[i] * f[j] + types[i].coefficients[10] * types[j].coefficients[10]);
                if (i != j) w *= 2;
                values.push_back(w / divisor);
            }
    }
    if (compton) values.push_back(ComptonColumn(types, q, wavelength) / divisor);
    return true;
}

// The moment and the form factor both enter squared, so their signs do not matter.
float ParamagneticTerm(const std::array<float, 7>& a, float concentration, float moment, float q)
{
    const float s = q * q;
    const float f = a[0] * std::exp(-a[1] * s) + a[2] * std::exp(-a[3] * s) + a[4] * std::exp(-a[5] * s) + a[6];
    return 0.0484f * concentration * moment * moment * f * f;
}
