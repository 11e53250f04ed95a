// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a plain text through Qt's printer (CUPS).
#include "platform/printer.h"

#include "platform/errors.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTextOption>

namespace platform {

QPrinter& currentPrinter()
{
    // One printer for the whole program, made on first use, so what the dialogs choose on it holds
    // for every later job.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void printText(const QString& text, const QFont& font, const QString& title)
{
    QPrinter& printer = currentPrinter();
    // With neither a printer name nor an output file chosen yet, the default printer is taken and
    // stays set for later jobs.
    if (printer.printerName().isEmpty() && printer.outputFileName().isEmpty()) {
        const QPrinterInfo fallback = QPrinterInfo::defaultPrinter();
        if (fallback.isNull())
            throw PlatformError(QStringLiteral("There is no default printer currently selected"));
        printer.setPrinterName(fallback.printerName());
    }
    printer.setDocName(title);
    printer.setFullPage(false);

    QTextDocument document;
    // The layout then measures in the printer's device pixels, so the font, tab stops and page
    // size below share one scale.
    document.documentLayout()->setPaintDevice(&printer);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A tab stop is eight widths of the digit zero in the printing font, measured at the printer's
    // resolution.
    option.setTabStopDistance(
        8 * QFontMetricsF(font, &printer).horizontalAdvance(QLatin1Char('0')));
    document.setDefaultTextOption(option);
    // No margin of its own, since with setFullPage(false) the page rectangle already leaves out
    // the printer's margins.
    document.setDocumentMargin(0);
    document.setPlainText(text);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    document.setPageSize(page.size());

    QPainter painter;
    if (!painter.begin(&printer))
        throw PlatformError(QStringLiteral("Printing failed: the printer %1 cannot be used")
                                .arg(printer.printerName()));
    // At least one page, so an empty text still prints one blank page.
    const int pages = qMax(1, document.pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        // Page i is drawn by moving the document up i page heights and clipping to that slice: for
        // i = 1, document y from one page height to two is drawn at the top of the sheet.
        painter.translate(0, -i * page.height());
        document.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
        painter.restore();
    }
    if (!painter.end())
        throw PlatformError(QStringLiteral("Printing failed"));
}

} // namespace platform
