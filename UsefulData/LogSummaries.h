#pragma once
// The summary tables of run logs. A log holds a coding block (" Coding of summaries", the
// coding lines, " Coding end") naming the columns, then summary blocks (" Summary" and as many
// lines as the coding block had); keywords stand in column 2, after the blank that begins
// every line of such a log. Each block becomes one table line: a blank, then the block's
// lines joined, each without its trailing blanks.
#include <cstddef>
#include <functional>
#include <string>

// The longest joined text of a block (without the table line's leading blank).
constexpr std::size_t kMaxJoinedWidth = 1024;

// Takes the log's lines from `next` (false at its end) and gives each table line to `emit`, in
// the order the blocks are found; a block cut off by the end of the log is dropped. Returns
// false, having emitted nothing of that block, when a joined text would grow beyond
// kMaxJoinedWidth.
bool DigestLog(const std::function<bool(std::string&)>& next, const std::function<void(const std::string&)>& emit);
