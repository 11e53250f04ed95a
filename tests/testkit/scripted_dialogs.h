// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog seam for tests: records every request and returns scripted answers.
#pragma once

#include "platform/dialogs.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace testkit {

class ScriptedDialogs final : public platform::Dialogs
{
public:
    enum class Kind {
        Question,
        Error,
        Open,
        Save,
        Print,
        PrinterSetup,
        Font,
        Color,
        Folder,
        LineNumber
    };

    struct Request {
        Kind kind;
        QString caption;
        QString text; // the question, the error's message, or the folder dialog's title
        platform::FileDialogRequest file;
        QFont font;
        QColor color;
        qint64 lineCount = 0; // the go-to-line dialog's number of lines and preset line
        qint64 current = 0;
        // A Yes/No question's default answer (what Enter gives); Cancel for other requests.
        platform::MessageAnswer defaultAnswer = platform::MessageAnswer::Cancel;
    };

    // Installs itself as the dialogs in use; the destructor puts the real ones back.
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers, taken in order (Yes/No questions take theirs from the same queue, Cancel counting
    // as No); when none is left a question answers Cancel (No), a file, font, colour, folder or
    // go-to-line dialog is cancelled, and a print dialog too.
    std::deque<platform::MessageAnswer> answers;
    std::deque<std::optional<QString>> files;
    std::deque<bool> prints;
    std::deque<std::optional<platform::FontChoice>> fonts;
    std::deque<std::optional<QColor>> colors;
    std::deque<std::optional<QString>> folders;
    std::deque<std::optional<qint64>> lineNumbers;

    std::vector<Request> requests;
    // Called as each error box shows, with its message: what the window shows at that moment.
    std::function<void(const QString&)> onError;
    // The messages of the error boxes shown, in order.
    QStringList errors() const;
    int count(Kind kind) const;
    const Request* last(Kind kind) const;

    platform::MessageAnswer askYesNoCancel(
        QWidget* owner, const QString& caption, const QString& text) override;
    platform::MessageAnswer askYesNo(QWidget* owner, const QString& caption, const QString& text,
        platform::MessageAnswer defaultAnswer) override;
    void errorBox(QWidget* owner, const QString& caption, const QString& text) override;
    std::optional<QString> openFileName(
        QWidget* owner, const platform::FileDialogRequest& request) override;
    std::optional<QString> saveFileName(
        QWidget* owner, const platform::FileDialogRequest& request) override;
    bool print(QWidget* owner, QPrinter& printer) override;
    bool printerSetup(QWidget* owner, QPrinter& printer) override;
    std::optional<platform::FontChoice> chooseFont(QWidget* owner, const QFont& preset) override;
    std::optional<QColor> chooseColor(QWidget* owner, const QColor& preset) override;
    std::optional<QString> chooseFolder(QWidget* owner, const QString& title) override;
    std::optional<qint64> askLineNumber(
        QWidget* owner, const QString& caption, qint64 lineCount, qint64 current) override;

private:
    template <typename T> static T take(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        fallback = std::move(queue.front());
        queue.pop_front();
        return fallback;
    }
};

} // namespace testkit
