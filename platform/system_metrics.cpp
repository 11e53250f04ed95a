// SPDX-License-Identifier: GPL-3.0-or-later
// System metrics from the application's style, so that they match what the widgets draw.
#include "platform/system_metrics.h"

#include <QApplication>
#include <QStyle>

namespace platform {

int scrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

int edgeThickness() { return QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth); }

} // namespace platform
