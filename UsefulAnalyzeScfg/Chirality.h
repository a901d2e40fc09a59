#pragma once
// Chirality of the triangles of magnetic atoms: every three atoms of one type closer to each
// other than rmax (the side opposite the lowest-indexed atom also longer than rmin) become a
// pseudo-atom at the triangle's centre whose spin is the triangle's vector chirality
// S1 x S2 + S2 x S3 + S3 x S1 or its scalar chirality S1 . (S2 x S3) (as (0, 0, chi)).
#include "config/Box.h"

#include <array>
#include <span>
#include <vector>

enum class ChiralityKind { Vector, Scalar };

struct ChiralityOptions {
    ChiralityKind kind = ChiralityKind::Vector;
    float rmin = 0, rmax = 0;
    bool renormalise = false;
    std::array<float, 3> reference{};  // in units of the box vectors; (0, 0, 0): no orientation sign
};

using Vector3 = std::array<float, 3>;

// The length of V for three unit spins at 120 degrees in a plane is 3 sqrt(3)/2: without
// renormalisation V is scaled by its inverse.
constexpr float kChiralScale = 0.3849002f;

// S_i x S_j + S_j x S_k + S_k x S_i.
Vector3 ChiralVector(const Vector3& si, const Vector3& sj, const Vector3& sk);
// S_i . (S_j x S_k).
float ChiralScalar(const Vector3& si, const Vector3& sj, const Vector3& sk);

// The orientation sign of a triangle against the Cartesian reference R: D is the Cartesian
// side i->j, E the side j->k, and w = (D_y - E_z) R_x + (D_z - E_x) R_y + (D_x - E_y) R_z.
// -1 when w < 0, else +1. This combination is the one results have always been compared
// with; it is not the sense of the triangle about R (that would be D x E . R).
float OrientationSign(const Vector3& d, const Vector3& e, const Vector3& reference);

// The pseudo-spin of a triangle with spins si, sj, sk and orientation sign `sign` (+1 without
// a reference).
Vector3 PseudoSpin(ChiralityKind kind, bool renormalise, float sign, const Vector3& si, const Vector3& sj,
                   const Vector3& sk);

// The pseudo-atoms of a configuration, in the order the triangles are found: central atom i
// in increasing order, then its neighbours j and k in order of distance from i.
struct PseudoAtoms {
    std::vector<float> xyz;    // reduced positions, 3 per pseudo-atom
    std::vector<float> spins;  // 3 per pseudo-atom
    int count() const { return static_cast<int>(xyz.size() / 3); }
};

// positions: reduced coordinates of the magnetic atoms (3 per atom, in file order); spins: 3
// values for each of them, in the same order. Every distance, the third side included, is
// taken by the full minimum-image rule. The neighbour grid is built here, over these atoms.
PseudoAtoms FindChiralTriangles(std::span<const float> positions, const Matrix3& box, bool truncated,
                                std::span<const float> spins, const ChiralityOptions& options);

// The dialogue, files and screen lines of the twins VectorChirality and ScalarChirality.
void RunChiralityProgram(ChiralityKind kind);
