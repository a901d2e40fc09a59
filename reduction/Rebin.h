#pragma once
// Transfer of a spectrum (x, y, e) from one abscissa grid to another. A grid is either
// points (n abscissae) or a histogram (n bins, n+1 boundaries). Arrays are 0-based
// vectors holding the 1-based elements; counts are passed beside them.
#include <vector>

// Rebins (x_in, y_in, e_in) onto the caller's grid x_out. When the ranges do not
// overlap, or a grid is not strictly ascending, a line is written and the input is
// returned as the output (x_out, n_out and hist_out taken from the input).
void REBIN_DATA(const std::vector<float>& x_in, const std::vector<float>& y_in, const std::vector<float>& e_in,
                int n_in, bool hist_in, std::vector<float>& x_out, std::vector<float>& y_out,
                std::vector<float>& e_out, int& n_out, bool& hist_out);
