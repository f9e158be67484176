#pragma once
// Where the main window opens: where the user left it, or at its preferred size as far as the
// screen it opens on allows, so that a laptop's short screen never cuts off the bands below.

#include <vector>

#include <QRect>
#include <QSize>

class QMainWindow;
class QSplitter;

namespace tavno {

// The size the window asks for when nothing is remembered.
inline constexpr QSize kPreferredWindowSize{1200, 820};

// The preferred size, cut down to the screen's available area and centred in it.
QRect opening_geometry(QSize preferred, const QRect& available);

// Puts the window where it was when it last closed, with the shares its splitters gave; the first
// time, or when that place is on no screen any more, at the opening geometry of the primary
// screen, maximized when the preferred size does not fit.
void place_window(QMainWindow& window, const std::vector<QSplitter*>& splitters);
// Remembers the window's size, place and splitters for the next start.
void remember_window_place(const QMainWindow& window, const std::vector<QSplitter*>& splitters);
// Forgets them: the next start opens as the first did.
void forget_window_place();

}  // namespace tavno
