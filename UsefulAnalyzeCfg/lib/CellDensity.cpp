/*
 * Folds atoms and their symmetry images into a box within one unit cell and counts them on a
 * three-dimensional grid. A CellSymmetry supplies the operations, from a space group or as the
 * bare identity; CountCellImages applies them to each atom and CellBin picks the bin on each axis.
 * Bin numbers run from 1, and 0 means outside the box.
 */
#include "UsefulAnalyzeCfg/CellDensity.h"

#include <algorithm>
#include <cmath>

CellSymmetry IdentitySymmetry()
{
    CellSymmetry symmetry;
    Matrix3 identity;
    identity(0, 0) = identity(1, 1) = identity(2, 2) = 1.0f;
    symmetry.rotations.push_back(identity);
    symmetry.translations.push_back({0, 0, 0});
    symmetry.centrings.push_back({0, 0, 0});
    return symmetry;
}

CellSymmetry SymmetryOfGroup(const SpaceGroup& group)
{
    CellSymmetry symmetry;
    symmetry.rotations = group.operationMatrices;
    symmetry.translations = group.operationTranslations;
    symmetry.centrings = group.centringVectors;
    // CountCellImages loops over the centrings, so an empty list would count nothing; the zero
    // vector stands for "no centring".
    if (symmetry.centrings.empty()) symmetry.centrings.push_back({0, 0, 0});
    return symmetry;
}

int CellBin(float u, const CellBox& box, int axis)
{
    // Into [0, 1) whatever the sign (the remainder of a division would leave a negative
    // value negative).
    u -= std::floor(u);
    // The offset from the box centre goes to its nearest periodic image, so a box may straddle the
    // cell edge. One shift each way is enough for a centre in [0, 1).
    float d = u - box.centre[axis];
    if (d >= 0.5f) d -= 1.0f;
    if (d < -0.5f) d += 1.0f;
    const float width = box.fraction[axis] / static_cast<float>(box.bins[axis]);
    const float q = (0.5f * box.fraction[axis] + d) / width;
    // Below the lower edge of the box: outside, not in the first bin.
    if (!(q >= 0.0f)) return 0;
    // The cap keeps the conversion to int in range. With centre 0.5, fraction 1 and 10 bins, u =
    // 0.73 gives q = 7.3 and bin 8; the upper edge gives bin 11, hence 0.
    const int bin = 1 + static_cast<int>(std::min(q, 1.0e9f));
    return bin <= box.bins[axis] ? bin : 0;
}

CellCounts::CellCounts(const CellBox& box) : bins(box.bins)
{
    counts.assign(static_cast<std::size_t>(bins[0]) * bins[1] * bins[2], 0);
}

std::int32_t CellCounts::Maximum() const
{
    return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

void CountCellImages(std::span<const float> reduced, const std::array<float, 3>& offset, const CellSymmetry& symmetry,
                     const CellBox& box, CellCounts& counts)
{
    const std::size_t atoms = reduced.size() / 3;
    for (std::size_t i = 0; i < atoms; ++i) {
        float p[3];
        // Reduced coordinates run from -1 to 1 and become cell fractions: -0.5 gives 0.25 before
        // the offset is taken off.
        for (int a = 0; a < 3; ++a) p[a] = (reduced[3 * i + a] + 1.0f) / 2.0f - offset[a];
        for (std::size_t s = 0; s < symmetry.rotations.size(); ++s) {
            const Matrix3& rotation = symmetry.rotations[s];
            for (const auto& centring : symmetry.centrings) {
                int bin[3];
                for (int a = 0; a < 3; ++a) {
                    float image = 0.0f;
                    for (int k = 0; k < 3; ++k) image += rotation(a, k) * p[k];
                    bin[a] = CellBin(image + symmetry.translations[s][a] + centring[a] + 2.0f, box, a);
                }
                if (bin[0] == 0 || bin[1] == 0 || bin[2] == 0) continue;
                // Coinciding images of an atom on a symmetry element are each counted.
                ++counts.At(bin[0], bin[1], bin[2]);
                ++counts.total;
            }
        }
    }
}

std::array<float, 3> BinCentre(const CellBox& box, int bx, int by, int bz)
{
    const int bin[3] = {bx, by, bz};
    std::array<float, 3> g{};
    for (int a = 0; a < 3; ++a) {
        const float width = box.fraction[a] / static_cast<float>(box.bins[a]);
        // Inverse of CellBin for the middle of a bin, not folded back into [0, 1): centre 0,
        // fraction 0.2 and 2 bins put bin 1 at -0.05.
        g[a] = box.centre[a] - 0.5f * box.fraction[a] + (static_cast<float>(bin[a]) - 0.5f) * width;
    }
    return g;
}
