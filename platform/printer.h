// SPDX-License-Identifier: GPL-3.0-or-later
// The printer: the current printer (the default CUPS printer until the print dialog chooses
// another) and printing a text as one job.
#pragma once

#include <QFont>
#include <QString>

class QPrinter;

namespace platform {

// The printer that printing uses; the print and printer set-up dialogs work on it.
QPrinter& currentPrinter();

// Prints the text ('\n' line breaks) on the current printer as one job with that title, laid out
// page after page over the printable page in the font, lines wrapped at the page width.
// Throws PlatformError when there is no printer or the job fails.
void printText(const QString& text, const QFont& font, const QString& title);

} // namespace platform
