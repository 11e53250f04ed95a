// SPDX-License-Identifier: GPL-3.0-or-later
// System metrics that the program's own layout is measured with, taken from the style in use.
#pragma once

namespace platform {

// The width of a vertical scroll bar, in pixels.
int scrollBarWidth();
// The thickness of a sunken three-dimensional edge, such as the editing area's frame, in pixels.
int edgeThickness();

} // namespace platform
