#pragma once
// Bin centres from bin edges and back, and the inverse of a small square matrix by LU
// decomposition. Arrays are 0-based vectors holding the 1-based elements; matrices are
// stored by columns with a leading dimension (element (i, j) at (i-1) + (j-1)*lda).
// Inputs must hold their counts; outputs are enlarged to their counts when shorter.
#include <vector>

// The largest order InvertLU takes.
constexpr int kInvertLUOrder = 10;

// With edgesGiven, the n+1 edges in `in` give n centres; otherwise the n centres (n >= 2)
// give n+1 edges, the outer two half a neighbouring spacing beyond the end centres. The
// flag is then turned over, so that it describes `out`.
void CentresToEdges(const std::vector<float>& in, int n, bool& edgesGiven, std::vector<float>& out);

// out = A^-1 for A of order n <= 10 by Doolittle decomposition without pivoting; a zero
// pivot gives non-finite elements. A is left unchanged.
void InvertLU(const std::vector<float>& A, std::vector<float>& out, int n, int lda);
