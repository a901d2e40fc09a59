#pragma once
// CellScope's HELP: the command summary in three pages, each followed by a paging prompt
// answered with one keystroke, then the table of the colour indices.
#include "viewer/CommandLine.h"
#include "viewer/Scene.h"

// One keystroke from the keyboard: without waiting for ENTER on a terminal, else the first
// character of the next line (a blank for an empty line); 'Q' at the end of input.
char ReadKeystroke();

// The summary lists the help lines of the commands' rows, page by page in the rows' order.
void ShowHelp(const Scene& scene, std::span<const Command> commands);
