#pragma once
// The product of counts that a user answered or a file gave, computed before it sizes memory
// or a file: a product that leaves 64 bits or passes the caller's limit is no number at all,
// so a wrapped product can never slip past the limit.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>

// The product when every count is at least 0 and the product is at most `limit`; nothing
// otherwise.
inline std::optional<std::int64_t> CountProduct(std::initializer_list<std::int64_t> counts,
                                                std::int64_t limit = std::numeric_limits<std::int64_t>::max())
{
    for (const std::int64_t count : counts) {
        if (count < 0) return std::nullopt;
        if (count == 0) return limit >= 0 ? std::optional<std::int64_t>(0) : std::nullopt;
    }
    std::int64_t product = 1;
    for (const std::int64_t count : counts)
        if (__builtin_mul_overflow(product, count, &product) || product > limit) return std::nullopt;
    return product;
}
