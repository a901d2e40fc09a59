/*
 * Puts values and errors given on one abscissa grid onto another, for every pairing of point grids
 * and histogram grids. The array lengths are checked first, then that both grids ascend and
 * overlap; if a grid check fails, the input is handed back unchanged as the output, its grid
 * included. Otherwise one of four branches fills fresh arrays that start at zero, so an output
 * place the input does not reach stays 0. Each branch walks both grids once with indices that only
 * move forward, which is why ascending order is required.
 */
#include "reduction/Rebin.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Element i counted from 1, with no bounds check of its own: the RequireLength calls at the top of
// REBIN_DATA are what keep the indices inside the arrays.
template <class V>
auto& At(V& v, int i)
{
    return v[static_cast<std::size_t>(i - 1)];
}

void RequireLength(const std::vector<float>& v, int count, const char* array)
{
    if (count > 0 && v.size() < static_cast<std::size_t>(count))
        ErrorStop(std::string("REBIN_DATA: array ") + array + " holds " + std::to_string(v.size()) +
                  " elements, fewer than its count " + std::to_string(count));
}

// The test is written as !(a < b), so equal neighbours and NaN both fail it. An empty grid passes
// here and is caught by the range test of the caller.
bool StrictlyAscending(const std::vector<float>& x, int count)
{
    for (int i = 1; i < count; ++i)
        if (!(At(x, i) < At(x, i + 1))) return false;
    return count < 1 || std::isfinite(At(x, 1));
}

}  // namespace

void REBIN_DATA(const std::vector<float>& x_in, const std::vector<float>& y_in, const std::vector<float>& e_in,
                int n_in, bool hist_in, std::vector<float>& x_out, std::vector<float>& y_out,
                std::vector<float>& e_out, int& n_out, bool& hist_out)
{
    // A histogram of n bins has n + 1 boundaries, a point grid n abscissae; a count of zero or
    // less needs none.
    const int inAbscissae = n_in > 0 ? n_in + (hist_in ? 1 : 0) : 0;
    const int outAbscissae = n_out > 0 ? n_out + (hist_out ? 1 : 0) : 0;
    RequireLength(x_in, inAbscissae, "x_in");
    RequireLength(y_in, n_in, "y_in");
    RequireLength(e_in, n_in, "e_in");
    RequireLength(x_out, outAbscissae, "x_out");

    auto fallback = [&] {
        n_out = std::max(n_in, 0);
        hist_out = hist_in;
        x_out.assign(x_in.begin(), x_in.begin() + inAbscissae);
        y_out.assign(y_in.begin(), y_in.begin() + n_out);
        e_out.assign(e_in.begin(), e_in.begin() + n_out);
    };
    // Interpolation and bin overlaps need grids that go forward.
    if (!StrictlyAscending(x_in, inAbscissae) || !StrictlyAscending(x_out, outAbscissae)) {
        WriteFree(kScreenUnit, "REBIN_DATA grids are not ascending");
        fallback();
        return;
    }
    // The counts are tested first because At must not be reached on an empty grid. Ranges that
    // merely touch at an end do not count as overlapping.
    if (n_in < 1 || n_out < 1 || !(At(x_in, 1) < At(x_out, outAbscissae)) ||
        !(At(x_in, inAbscissae) > At(x_out, 1))) {
        WriteFree(kScreenUnit, "REBIN_DATA ranges do not overlap");
        fallback();
        return;
    }

    std::vector<float> value(static_cast<std::size_t>(n_out), 0.0f), error(value.size(), 0.0f);
    if (!hist_in && !hist_out) {
        int k = 1;
        while (k <= n_out && At(x_out, k) < At(x_in, 1)) ++k;
        int j = 1;
        // A single input point spans no interval to interpolate in, so with n_in = 1 the loop does
        // not run and the values stay 0.
        for (; k <= n_out && n_in >= 2; ++k) {
            const float X = At(x_out, k);
            if (X > At(x_in, n_in)) break;  // beyond the input: stays 0
            while (j < n_in - 1 && At(x_in, j + 1) < X) ++j;
            // Between points (1, 10) and (2, 20), X = 1.5 gives f = 0.5 and the value 15.
            const float f = (X - At(x_in, j)) / (At(x_in, j + 1) - At(x_in, j));
            At(value, k) = At(y_in, j) + (At(y_in, j + 1) - At(y_in, j)) * f;
            // Errors interpolated like the values, so that each input point keeps its own.
            At(error, k) = At(e_in, j) + (At(e_in, j + 1) - At(e_in, j)) * f;
        }
    } else if (hist_in && hist_out) {
        int i = 1;
        for (int k = 1; k <= n_out; ++k) {
            const float low = At(x_out, k);
            const float high = At(x_out, k + 1);
            while (i <= n_in && At(x_in, i + 1) <= low) ++i;
            float S = 0, Q = 0;
            // The scan starts at i but leaves i alone, since an input bin that straddles a
            // boundary also contributes to the next output bin.
            for (int b = i; b <= n_in && At(x_in, b) < high; ++b) {
                const float overlap = std::min(At(x_in, b + 1), high) - std::max(At(x_in, b), low);
                if (!(overlap > 0)) continue;
                S += At(y_in, b) * overlap;
                const float part = At(e_in, b) * overlap;
                Q += part * part;
            }
            // The full width divides, so a part of the bin outside the input counts as 0. Input
            // bins [0,1) and [1,2) with values 4 and 8 give the output bin [0.5,2) S = 2 + 8 = 10,
            // W = 1.5 and the value 6.67.
            const float W = high - low;
            At(value, k) = S / W;
            // The error of the mean over the bin.
            At(error, k) = std::sqrt(Q) / W;
        }
    } else if (!hist_in) {
        // Points into bins: points below the first bin belong to no bin.
        int k = 1;
        while (k <= n_out && At(x_out, k + 1) < At(x_in, 1)) ++k;
        int j = 1;
        while (j <= n_in && At(x_in, j) < At(x_out, 1)) ++j;
        for (; k <= n_out && j <= n_in; ++k) {
            int c = 0;
            float sum = 0, sumSquares = 0;
            // A point on the upper boundary is left for the next bin; on the last boundary it
            // belongs to none.
            for (; j <= n_in && At(x_in, j) < At(x_out, k + 1); ++j, ++c) {
                sum += At(y_in, j);
                sumSquares += At(e_in, j) * At(e_in, j);
            }
            if (c == 0) continue;
            At(value, k) = sum / static_cast<float>(c);
            At(error, k) = std::sqrt(sumSquares / static_cast<float>(c));
        }
    } else {
        // Bins onto points: a point takes the bin [x_in(j), x_in(j+1)) that holds it, the
        // last bin its upper boundary too.
        int k = 1;
        while (k <= n_out && At(x_out, k) < At(x_in, 1)) ++k;
        int j = 1;
        for (; k <= n_out; ++k) {
            const float X = At(x_out, k);
            if (X > At(x_in, n_in + 1)) break;
            while (j < n_in && !(X < At(x_in, j + 1))) ++j;
            At(value, k) = At(y_in, j);
            At(error, k) = At(e_in, j);
        }
    }
    y_out = std::move(value);
    e_out = std::move(error);
}
