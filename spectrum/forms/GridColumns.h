#pragma once
// The string grids of the gamma tools show every text whole: each column is as wide as the widest of its
// heading and its cells, in the grid's own font, and what room is left goes to the last column. The
// widths follow every change of the cells and of the room the grid has (shown, resized, a scroll bar
// coming or going), so a number the program writes or the user types is never cut to "0...". Only
// when the texts together are wider than the grid does it scroll sideways, and then by its scroll bar.

class QTableWidget;

// Keeps Grid's columns fitted from now on, for as long as the grid lives.
void KeepColumnsFitted(QTableWidget* Grid);
