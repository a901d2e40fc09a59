/*
 * Converts an axis between edges and centres and inverts small matrices through LU factors. Both
 * routines work on the caller's float vectors, addressed from 1, and check the input length before
 * reading it. Bad sizes go to ErrorStop. An output that is too short is grown, while a longer one
 * keeps its length and its extra entries. The factors live in local work matrices, so nothing is
 * carried from one call to the next.
 */
#include "reduction/SmallMatrix.h"

#include "fileio_WIN/Dialogue.h"

#include <array>
#include <cstddef>
#include <string>

namespace {

void RequireLength(const std::vector<float>& v, std::size_t count, const char* routine, const char* array)
{
    if (v.size() < count)
        ErrorStop(std::string(routine) + ": array " + array + " holds " + std::to_string(v.size()) +
                  " elements, fewer than its count " + std::to_string(count));
}

float& At(std::vector<float>& v, int i) { return v[static_cast<std::size_t>(i - 1)]; }
float At(const std::vector<float>& v, int i) { return v[static_cast<std::size_t>(i - 1)]; }

// A work matrix of the largest order, leading dimension 10.
struct WorkMatrix {
    std::array<float, kInvertLUOrder * kInvertLUOrder> data{};
    float& operator()(int i, int j) { return data[static_cast<std::size_t>((i - 1) + (j - 1) * kInvertLUOrder)]; }
};

}  // namespace

// edgesGiven says what `in` holds and is flipped at the end, so a second call on the result goes
// back the other way. From centres to edges, `out` must be a different vector from `in`, because
// step k writes entry k and step k + 1 still reads it.
void CentresToEdges(const std::vector<float>& in, int n, bool& edgesGiven, std::vector<float>& out)
{
    if (edgesGiven) {
        if (n > 0) {
            RequireLength(in, static_cast<std::size_t>(n) + 1, "CentresToEdges", "of edges");
            if (out.size() < static_cast<std::size_t>(n)) out.resize(static_cast<std::size_t>(n));
            for (int k = 1; k <= n; ++k) At(out, k) = (At(in, k) + At(in, k + 1)) * 0.5f;
        }
    } else {
        // The outer edges are extrapolated from two centres at each end.
        if (n < 2) ErrorStop("CentresToEdges: " + std::to_string(n) + " centres give no edges; at least 2 are needed");
        RequireLength(in, static_cast<std::size_t>(n), "CentresToEdges", "of centres");
        if (out.size() < static_cast<std::size_t>(n) + 1) out.resize(static_cast<std::size_t>(n) + 1);
        // Centres 1, 2, 4 give the edges 0.5, 1.5, 3 and 5: each outer edge lies half the nearest
        // spacing beyond its centre.
        At(out, 1) = At(in, 1) - (At(in, 2) - At(in, 1)) * 0.5f;
        for (int k = 2; k <= n; ++k) At(out, k) = (At(in, k - 1) + At(in, k)) * 0.5f;
        At(out, n + 1) = At(in, n) + (At(in, n) - At(in, n - 1)) * 0.5f;
    }
    edgesGiven = !edgesGiven;
}

void InvertLU(const std::vector<float>& A, std::vector<float>& out, int n, int lda)
{
    if (n > kInvertLUOrder)
        ErrorStop("InvertLU: order " + std::to_string(n) + " is above the largest, " + std::to_string(kInvertLUOrder));
    if (n <= 0) return;
    if (lda < n) ErrorStop("InvertLU: leading dimension " + std::to_string(lda) + " is below the order " + std::to_string(n));
    // The last column needs only n entries, not lda: order 3 with leading dimension 4 needs 4 * 2
    // + 3 = 11.
    const std::size_t size = static_cast<std::size_t>(lda) * static_cast<std::size_t>(n - 1) + static_cast<std::size_t>(n);
    RequireLength(A, size, "InvertLU", "A");
    // The input is read in full before the output is written, so the two may be one array.
    const auto a = [&](int i, int j) { return A[static_cast<std::size_t>((i - 1) + (j - 1) * lda)]; };

    WorkMatrix L, U, Li, Ui;
    for (int k = 1; k <= n; ++k) {
        L(k, k) = 1.0f;
        Li(k, k) = 1.0f;
    }
    // Column k of U comes first because the entries of L below the diagonal are divided by U(k,
    // k). Rows are not exchanged, so each pivot must be nonzero.
    for (int k = 1; k <= n; ++k) {
        for (int i = 1; i <= k; ++i) {
            float sum = 0.0f;
            for (int p = 1; p < i; ++p) sum += L(i, p) * U(p, k);
            U(i, k) = a(i, k) - sum;
        }
        for (int i = k + 1; i <= n; ++i) {
            float sum = 0.0f;
            for (int p = 1; p < k; ++p) sum += L(i, p) * U(p, k);
            L(i, k) = (a(i, k) - sum) / U(k, k);
        }
    }
    for (int k = 1; k <= n; ++k) {
        for (int i = k + 1; i <= n; ++i) {
            float sum = 0.0f;
            for (int p = k; p < i; ++p) sum += L(i, p) * Li(p, k);
            Li(i, k) = -sum;
        }
        Ui(k, k) = 1.0f / U(k, k);
        for (int i = k - 1; i >= 1; --i) {
            float sum = 0.0f;
            for (int p = i + 1; p <= k; ++p) sum += U(i, p) * Ui(p, k);
            Ui(i, k) = -sum / U(i, i);
        }
    }
    if (out.size() < size) out.resize(size);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            float sum = 0.0f;
            // The inverse of L U is the inverse of U times the inverse of L, in that order.
            for (int p = 1; p <= n; ++p) sum += Ui(i, p) * Li(p, j);
            out[static_cast<std::size_t>((i - 1) + (j - 1) * lda)] = sum;
        }
}
