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
//
// Rows acted on by keys. A handler that a click or a double click on a row runs is reached from the keyboard
// too: OnItemKeys runs it when one of the given keys (Return, which stands for Enter too; Space) is pressed
// on the view's current row, once that row is made the selected one, as a click makes it. The key's
// automatic repeats while it is held run nothing more; the arrow keys still only move.

#include <functional>
#include <initializer_list>

class QAbstractItemView;

// Makes Tab leave the program's item views.
void InstallItemViewKeys();

// Handler runs on a press of one of Keys (Qt::Key_Return for Return and Enter, Qt::Key_Space) on View's
// current item, without Shift, Ctrl or Alt. Nothing happens without a current item.
void OnItemKeys(QAbstractItemView* View, std::initializer_list<int> Keys, std::function<void()> Handler);
