#pragma once
// A window whose controls may not fit the screen: on a small one (1366 by 768), or with a large font, a
// dialog laid out for its controls can be larger than the screen's available area, and what lies below
// its bottom edge (OK and Cancel among it) cannot be reached. MakeContentScrollable moves the window's
// layout, with every control in it, into a scroll area that fills the window:
//
// - where the screen has room, the window's size and its minimum are what its content asks for: it looks
//   and sizes as without the scroll area, which shows no scroll bars;
// - where it has not, the window asks for no more than the screen's available area, frame and all (the
//   placement of WindowPlacement.h then keeps it inside), and the content scrolls;
// - the control that gets the keyboard focus (by Tab, say) is scrolled into view.
//
// Called once, when the window's controls and layout are built.

class QScrollArea;
class QWidget;

// Window's layout (and its controls) go into a scroll area; the scroll area, or nullptr when Window had no
// layout.
QScrollArea* MakeContentScrollable(QWidget* Window);

// Lays out at once what holds Widget, up to its window (each layout on the way, the scroll area's too),
// so that a change of Widget's size hints has its room before anything paints.
void ActivateLayoutsAround(QWidget* Widget);
