/*
 * Repeats a configuration along its three edges into a larger one. Box edges and molecule counts
 * grow with the numbers of cells, while the sites stay as they are. Each input row is copied once
 * per cell; for molecules, the first three values are positions and are rescaled to the new box,
 * otherwise the row is kept unchanged.
 */
#include "UsefulCfg/Supercell.h"

#include <algorithm>

Configuration MakeSupercell(const Configuration& input, const std::array<int, 3>& cells, SupercellKind kind)
{
    // Computed in int, as is the molecule count below, so the caller must have checked both
    // products, and no number of cells may be 0.
    const int cellCount = cells[0] * cells[1] * cells[2];
    Configuration out;
    out.title = input.title;
    if (kind == SupercellKind::Molecules) {
        out.movesGenerated = input.movesGenerated;
        out.movesTried = input.movesTried;
        out.movesAccepted = input.movesAccepted;
        out.configurationsSaved = input.configurationsSaved;
    }
    out.typeCount = input.typeCount;
    out.maxSites = input.maxSites;
    out.eulerCount = input.eulerCount;
    out.moleculeCount = input.moleculeCount * cellCount;
    // The result is marked as an ordinary box whatever the input was; RunSupercell turns truncated
    // input away beforehand.
    out.truncated = false;
    out.box = input.box;
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 3; ++i) out.box(i, a) = input.box(i, a) * static_cast<float>(cells[a]);

    const std::size_t types = static_cast<std::size_t>(std::max(input.typeCount, 0));
    out.moleculesOfType.assign(types, 0);
    out.sitesOfType.assign(types, 0);
    // Holds one entry more than there are types, so typeStart[t + 1] also ends type t.
    out.typeStart.assign(types + 1, 0);
    for (std::size_t t = 0; t < types; ++t) {
        out.moleculesOfType[t] = input.moleculesOfType[t] * cellCount;
        out.sitesOfType[t] = input.sitesOfType[t];
        out.typeStart[t + 1] = out.typeStart[t] + out.moleculesOfType[t];
    }
    // The sites are the input's (the readers of spin files ignore them).
    out.siteCoordinates = input.siteCoordinates;

    // Every value of a row is carried, Euler angles beyond the third included.
    const int rowLength = 3 + std::max(input.eulerCount, 0);
    out.moleculeRows.rowLength = rowLength;
    out.moleculeRows.rowCapacity = out.moleculeCount;
    out.moleculeRows.values.assign(static_cast<std::size_t>(rowLength) * std::max(out.moleculeCount, 0), 0.0f);

    const float scale[3] = {2.0f / static_cast<float>(cells[0]), 2.0f / static_cast<float>(cells[1]),
                            2.0f / static_cast<float>(cells[2])};
    int row = 0;
    // Molecules are stored type by type, so the input order is the type, molecule order.
    for (int m = 0; m < input.moleculeCount; ++m) {
        const float* source = input.moleculeRows.Row(m);
        // Fraction of the old box, from 0 to 1.
        const float s[3] = {(source[0] + 1.0f) * 0.5f, (source[1] + 1.0f) * 0.5f, (source[2] + 1.0f) * 0.5f};
        // All copies of one molecule follow each other, which keeps the output grouped by type.
        for (int i = 0; i < cells[0]; ++i)
            for (int j = 0; j < cells[1]; ++j)
                for (int k = 0; k < cells[2]; ++k) {
                    float* target = out.moleculeRows.Row(row++);
                    std::copy(source, source + rowLength, target);
                    if (kind == SupercellKind::Molecules) {
                        // With 2 cells, a molecule at 0.5 has s = 0.75 and scale = 1, so its
                        // copies lie at -0.25 and 0.75.
                        target[0] = (static_cast<float>(i) + s[0]) * scale[0] - 1.0f;
                        target[1] = (static_cast<float>(j) + s[1]) * scale[1] - 1.0f;
                        target[2] = (static_cast<float>(k) + s[2]) * scale[2] - 1.0f;
                    }
                }
    }
    return out;
}
