#pragma once
// The symmetry operations of one space group and setting from the suite's table, in the form
// the density plots use: x' = W u + t on cell fractions, with the centring vectors.
#include "viewer/Scene.h"

#include <string>

// Reads the record of group ispg, setting isett from the table at `path` (the caller gives
// SpaceGroupTablePath()). Status 0: `symmetry` holds the record (number and setting are the
// caller's to set). Status 1: the table cannot be opened, holds no such record, or is
// malformed or beyond the storage on the way; `problem` then names the file, the record
// and the line for a malformed table (empty otherwise) and `symmetry` is untouched.
int ReadSymmetryOps(const std::string& path, int ispg, int isett, SymmetryData& symmetry, std::string& problem);
