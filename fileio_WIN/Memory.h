#pragma once
// How a program's heap meets the system. A fresh page costs a fault when it is first touched,
// and on a virtual machine a fault costs about as much as writing a few kilobytes of text, so
// programs that give their memory back between steps (one large configuration after another)
// spend a share of their time in faults. And how a program says that memory ran out.
#include <cstdint>
#include <string>
#include <string_view>

// Whether the build runs under the address sanitizer, whose allocator keeps a heap of its own.
// GCC says so with __SANITIZE_ADDRESS__, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Keeps the memory that the program frees for its later allocations instead of giving it back
// to the system: blocks up to 32 MB come from the heap, whose top is kept. For programs that
// free and allocate large arrays again and again (a search per configuration).
void KeepFreedMemory();

// An amount of memory or a file's size as messages show it: "1.0 GB", "12.5 MB", "300 bytes"
// (units of 1024).
std::string SizeText(std::uintmax_t bytes);
// Ends the program with "Not enough memory to read NAME (SIZE)": holding the file of `bytes`
// bytes, or what is read from it, needs more memory than the system gives the program.
[[noreturn]] void StopNoMemoryToRead(std::string_view name, std::uintmax_t bytes);
// The same for a file given by its path, its size asked from the system.
[[noreturn]] void StopNoMemoryToRead(const std::string& path);
