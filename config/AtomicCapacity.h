#pragma once
// The most atoms that the atomic form of a configuration holds: the atomic readers, the
// neighbour grid, the viewer and every program working on atomic configurations stop beyond
// it with their own message. The record form has no such limit.
inline constexpr int kAtomicCapacity = 30000;
