// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog seam: every modal dialog, message box and error box of the program goes through it.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <optional>

class QPrinter;
class QWidget;

namespace platform {

enum class MessageAnswer { Yes, No, Cancel };

// What a file dialog is asked to show.
struct FileDialogRequest {
    QString initialFolder;
    QString fileName; // the name box's preset text
    QString filter; // in the form "Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"
    QString defaultExtension; // added to a chosen name that has none; empty for none
};

// What the font dialog gives on OK.
struct FontChoice {
    QFont font; // face, style and size; the dialog offers no effects
    QFontDatabase::WritingSystem script = QFontDatabase::Any; // Any unless the user chose one
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A Yes/No/Cancel question with the question icon and Yes as the default button; Esc and
    // the close button answer Cancel.
    virtual MessageAnswer askYesNoCancel(
        QWidget* owner, const QString& caption, const QString& text)
        = 0;
    // A Yes/No question with the question icon; Esc and the close button answer No, and so does
    // Enter where No is the default answer (a question whose Yes destroys something).
    virtual MessageAnswer askYesNo(QWidget* owner, const QString& caption, const QString& text,
        MessageAnswer defaultAnswer = MessageAnswer::Yes)
        = 0;
    // The default error box.
    virtual void errorBox(QWidget* owner, const QString& caption, const QString& text) = 0;

    // File dialogs: the chosen full path, or nothing when cancelled. Neither asks before an
    // existing file is replaced, nor insists that the named file exists.
    virtual std::optional<QString> openFileName(QWidget* owner, const FileDialogRequest& request)
        = 0;
    virtual std::optional<QString> saveFileName(QWidget* owner, const FileDialogRequest& request)
        = 0;

    // The print dialog and the printer set-up dialog, working on the given printer; true on OK.
    virtual bool print(QWidget* owner, QPrinter& printer) = 0;
    virtual bool printerSetup(QWidget* owner, QPrinter& printer) = 0;

    // The font dialog, preset with a font; it offers face, style, size and script, no effects.
    virtual std::optional<FontChoice> chooseFont(QWidget* owner, const QFont& preset) = 0;
    // The colour dialog, preset with a colour; the custom colours defined in a use ended with OK
    // stay for the next use in this run.
    virtual std::optional<QColor> chooseColor(QWidget* owner, const QColor& preset) = 0;
    // The folder dialog: only folders can be chosen; the title is shown above the folders and
    // may hold line breaks. The chosen folder's full path.
    virtual std::optional<QString> chooseFolder(QWidget* owner, const QString& title) = 0;
    // The go-to-line dialog: the number of lines shown, and a field for a line number preset
    // with `current` and selected. The number entered on OK, as typed (it may lie beyond the
    // lines: the caller puts it in range); nothing when cancelled.
    virtual std::optional<qint64> askLineNumber(
        QWidget* owner, const QString& caption, qint64 lineCount, qint64 current)
        = 0;
};

// The dialogs in use: the real Qt ones unless a test installed its own.
Dialogs& dialogs();
// Installs a replacement (nullptr puts the real dialogs back); the caller keeps ownership.
void setDialogs(Dialogs* replacement);

// The filter text "A (*.a)|*.a|B (*.*)|*.*" in Qt's form "A (*.a) (*.a);;B (*.*) (*)": each
// description as it stands, then the patterns Qt matches by ("*.*", every file, becomes "*"),
// which the file dialogs do not show.
QString qtFilter(const QString& filter);

// Adds the default extension to a path whose file name has none.
QString withDefaultExtension(const QString& path, const QString& extension);

} // namespace platform
