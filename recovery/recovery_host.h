// SPDX-License-Identifier: GPL-3.0-or-later
// What the recovery copies ask of the window that holds the document: the window implements it,
// and nothing else of the recovery copies reaches the window's headers.
#pragma once

#include "platform/code_page.h"

#include <QString>

class QTextDocument;
class QWidget;

// What the recovery copies need of the window that holds the document.
class RecoveryHost
{
public:
    // The document's name: its file's full path, or "NoName".
    virtual QString documentName() const = 0;
    // Whether the text differs from what was last cleared, loaded or stored.
    virtual bool documentModified() const = 0;
    // The code page its file is saved in.
    virtual platform::CodePage documentCodePage() const = 0;
    // The whole text, once any loading in parts has finished.
    virtual const QTextDocument& documentText() = 0;
    // The window that the offer's questions belong to, and their caption.
    virtual QWidget* dialogOwner() = 0;
    virtual QString dialogCaption() const = 0;
    // Puts a restored text into the window as a file read in would come, then modified, under
    // its name and code page.
    virtual void restoreText(const QString& name, platform::CodePage codePage, const QString& text)
        = 0;
    // The file at path got its old content back: the window reads it again where it shows that
    // file unmodified.
    virtual void fileContentRestored(const QString& path) = 0;

protected:
    ~RecoveryHost() = default;
};
