#pragma once
// Background gradients painted into the colour plane, and the extent of what the frame
// buffer holds.
#include "viewer/render/FrameBuffer.h"

// Paints colours first..last as style 1..8 (rows, columns, two diagonals, a band across the
// middle of the rows or columns, square and elliptical rings). The depth plane is kept.
// Nothing is written after a set-up in mode 2, for other styles, or when the buffer is too
// small for the style (first = last fills every pixel with first whatever the style).
void ShadeBackground(int first, int last, int style);

// The window of the viewport, the smallest of 0 and all stored depths and the largest of
// -1e20 and all stored depths.
void FrameBufferExtent(float& X1, float& X2, float& Y1, float& Y2, float& depthLow, float& depthHigh);
