// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's default beep.
#include "platform/beep.h"

#include <QApplication>

namespace platform {

namespace {
    bool counting = false;
    int count = 0;
} // namespace

void beep()
{
    if (counting) {
        ++count;
        return;
    }
    QApplication::beep();
}

void setBeepCountingForTesting(bool on)
{
    counting = on;
    count = 0;
}

int beepCount() { return count; }

} // namespace platform
