// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's default beep, with a test seam that counts beeps instead of sounding them.
#pragma once

namespace platform {

// The system's default sound: the desktop's bell.
void beep();

// Test seam: while counting is on, beeps are counted rather than sounded. Turning it on starts
// the count from zero.
void setBeepCountingForTesting(bool on);
int beepCount();

} // namespace platform
