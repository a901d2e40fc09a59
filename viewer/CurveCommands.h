#pragma once
// What the command loop needs of the curve commands beside its own handlers.
#include "viewer/Scene.h"

// The plots of the current group, 0 when no such group was read.
int CurrentGroupPlots(const Scene& scene);
