#pragma once
// Colour ranges for the renderer's primitives: on pixel devices the colours go to the
// device, on PostScript devices into the renderer's own table for the picture.
#include "viewer/render/FrameBuffer.h"

#include <span>

// Indices first..last become the shades of one lit colour, dark at first, shining at last.
void SetSolidShades(const Colour3& colour, int first, int last, float diffuse, float shine, float polish);
// Indices first..last become a scale interpolated through the first n colours of the table.
void SetColourScale(std::span<const Colour3> table, int n, float exponent, int first, int last);
// Indices first..last are cut into bands, each the solid shades of one colour of the scale.
void SetBandedColourScale(std::span<const Colour3> table, int n, float exponent, int first, int last, int bands,
                          float diffuse, float shine, float polish);
