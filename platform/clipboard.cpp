// SPDX-License-Identifier: GPL-3.0-or-later
// The plain-text clipboard on QClipboard.
#include "platform/clipboard.h"

#include "platform/errors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

namespace {

    bool g_unavailable = false;

    QClipboard& openClipboard()
    {
        QClipboard* clipboard = g_unavailable ? nullptr : QGuiApplication::clipboard();
        if (!clipboard)
            throw PlatformError(QStringLiteral("Cannot open clipboard"));
        return *clipboard;
    }

    // Only text/plain counts as text: a list of copied files is not text for the editor, although
    // QMimeData::hasText() says it is.
    bool holdsPlainText(const QMimeData& data)
    {
        const QStringList formats = data.formats();
        for (const QString& format : formats) {
            if (format == QLatin1String("text/plain")
                || format.startsWith(QLatin1String("text/plain;")))
                return true;
        }
        return false;
    }

} // namespace

QString clipboardText()
{
    const QMimeData* data = openClipboard().mimeData(QClipboard::Clipboard);
    if (!data)
        throw PlatformError(QStringLiteral("Cannot open clipboard"));
    return holdsPlainText(*data) ? data->text() : QString();
}

void setClipboardText(const QString& text)
{
    QClipboard& clipboard = openClipboard();
    auto* data = new QMimeData;
    data->setText(text);
    clipboard.setMimeData(data, QClipboard::Clipboard);
    // Qt reports no failure of its own; where another program kept the clipboard, what it holds
    // now is not our text.
    const QMimeData* now = clipboard.mimeData(QClipboard::Clipboard);
    if (!now || !holdsPlainText(*now) || now->text() != text)
        throw PlatformError(QStringLiteral("Cannot open clipboard"));
}

void setClipboardUnavailableForTesting(bool unavailable) { g_unavailable = unavailable; }

} // namespace platform
