#pragma once
// CellScope's spins: one arrow (rod and cone, centred on its atom) per spin in the DOTPRODUCT
// window, coloured by its projection on the DOTPRODUCT direction (style 1, with a colour key)
// or in the shade ramp of its type; rods between spin-carrying atoms coloured by the dot
// product of their spins; and the LEGEND colour key.
#include "viewer/Scene.h"

#include <vector>

// The spin colour index of a value -1..1 on the scale of n indices from first.
int SpinColourIndex(int first, int n, float c);
void PlotSpinsByDirection(const Scene& scene, const std::vector<Vector3>& positions, const std::vector<Vector3>& spins);
void PlotSpinsByType(const Scene& scene, const std::vector<Vector3>& positions, const std::vector<Vector3>& spins);
void PlotDotBonds(const Scene& scene, const std::vector<Vector3>& positions, const std::vector<Vector3>& spins);
void DrawColourKey(const Scene& scene, int first, int n, float low, float high);
