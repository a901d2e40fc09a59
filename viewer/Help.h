#pragma once
// CellScope's HELP: the command summary in three pages, each followed by a paging prompt
// answered with one keystroke, then the table of the colour indices.
#include "viewer/Scene.h"

// One keystroke from the keyboard: without waiting for ENTER on a terminal, else the first
// character of the next line (a blank for an empty line); 'Q' at the end of input.
char ReadKeystroke();

void ShowHelp(const Scene& scene);
