#pragma once
// The keys of tables and lists.
//
// Tab. Qt's tables take Tab and Shift+Tab (with Ctrl too) for a move to the next or previous cell, wrapping
// at the ends, and the editor of a cell takes them for the next cell's editor: once the focus is in a
// table, a keyboard user reaches nothing else of the window. In the programs, Tab and Shift+Tab, with or
// without Ctrl, move from any item view (table, list) and from the editor of one of its cells to the next
// or previous control of the window's tab order, as from any other control. A cell being edited is left as
// a click elsewhere leaves it: what was typed is taken, the cell's checks run. The arrow keys still move
// inside the view, and drop-down lists (pop-ups) keep their own keys.
//
// Installed once, with the application (Application.h), for the program's life.

// Makes Tab leave the program's item views.
void InstallItemViewKeys();

