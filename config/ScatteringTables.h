#pragma once
// Lookups of per-element constants in the installed text tables: neutron
// scattering lengths (nxsection.dat), magnetic form-factor coefficients (mxsection.dat) and
// X-ray form-factor coefficients (xxsection.dat).
//
// Each lookup finds its table through its logical name (NXSECTION, MXSECTION, XXSECTION:
// a path, ".dat" appended when it has no extension), else the plain file name in the
// working directory, else the program stops with "NXSECTION file not found" (or its
// siblings). Every call opens the table on a free unit, reads it from the start and closes
// it again. Leading lines beginning with "!" are comments.
#include <array>
#include <string_view>

constexpr int kTableFound = 0;
constexpr int kTableNotFound = 1;  // the end of the table came first

// The record of the symbol (compared as its first 5 characters in lower case) in
// nxsection.dat: Z, the first value (the atomic mass), the coherent scattering length in
// femtometres, the third and fourth values (coherent and absorption cross sections).
// After kTableNotFound the outputs hold what the last record read left in them.
void LookupNeutronTable(int& z, std::string_view symbol, float& firstValue, float& scatteringLength,
                        float& thirdValue, float& fourthValue, int& status);

// The 14 coefficients of the ion (its first 4 characters in upper case) in mxsection.dat:
// two parametrisations of seven, a1, b1, a2, b2, a3, b3, c.
void LookupMagneticTable(std::string_view symbol, std::array<float, 14>& coefficients, int& status);

// The nine coefficients a1, b1, a2, b2, a3, b3, a4, b4, c of the element (its first 4
// characters in upper case) in xxsection.dat, followed by 0 and 0.
void LookupXrayTable(std::string_view symbol, std::array<float, 11>& coefficients, int& status);
