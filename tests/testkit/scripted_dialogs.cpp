// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted dialogs for tests.
#include "testkit/scripted_dialogs.h"

#include <QStringList>

namespace testkit {

// The dialogs member is constructed while its owner is, so it is registered before any window
// exists; the destructor passes nullptr instead.
ScriptedDialogs::ScriptedDialogs() { platform::setDialogs(this); }
ScriptedDialogs::~ScriptedDialogs() { platform::setDialogs(nullptr); }

QStringList ScriptedDialogs::errors() const
{
    QStringList messages;
    // Recording order is kept, so the list shows errors in the order the boxes appeared.
    for (const Request& request : requests) {
        if (request.kind == Kind::Error)
            messages << request.text;
    }
    return messages;
}

int ScriptedDialogs::count(Kind kind) const
{
    int n = 0;
    for (const Request& request : requests)
        n += request.kind == kind ? 1 : 0;
    return n;
}

const ScriptedDialogs::Request* ScriptedDialogs::last(Kind kind) const
{
    // Scans backwards to find the most recent request of that kind; the pointer is into requests
    // and may be invalidated by the next push_back.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (it->kind == kind)
            return &*it;
    }
    return nullptr;
}

platform::MessageAnswer ScriptedDialogs::askYesNoCancel(
    QWidget*, const QString& caption, const QString& text)
{
    // Each method records the request before taking an answer, so count() and last() see calls
    // made with an empty queue; the fields are filled in declaration order, leaving defaultAnswer
    // at Cancel.
    requests.push_back({ Kind::Question, caption, text, {}, {}, {}, 0, 0 });
    return take(answers, platform::MessageAnswer::Cancel);
}

platform::MessageAnswer ScriptedDialogs::askYesNo(
    QWidget*, const QString& caption, const QString& text, platform::MessageAnswer defaultAnswer)
{
    requests.push_back({ Kind::Question, caption, text, {}, {}, {}, 0, 0, defaultAnswer });
    const platform::MessageAnswer answer = take(answers, platform::MessageAnswer::No);
    // Anything but Yes becomes No: a queued Cancel, or an empty queue, both answer No.
    return answer == platform::MessageAnswer::Yes ? answer : platform::MessageAnswer::No;
}

void ScriptedDialogs::errorBox(QWidget*, const QString& caption, const QString& text)
{
    requests.push_back({ Kind::Error, caption, text, {}, {}, {}, 0, 0 });
    // Called after the request is recorded, so the callback already finds this message in
    // errors().
    if (onError)
        onError(text);
}

std::optional<QString> ScriptedDialogs::openFileName(
    QWidget*, const platform::FileDialogRequest& request)
{
    requests.push_back({ Kind::Open, {}, {}, request, {}, {}, 0, 0 });
    // Open and save share the files queue, so queued names go to whichever file dialog asks first.
    return take(files, std::optional<QString>());
}

std::optional<QString> ScriptedDialogs::saveFileName(
    QWidget*, const platform::FileDialogRequest& request)
{
    requests.push_back({ Kind::Save, {}, {}, request, {}, {}, 0, 0 });
    return take(files, std::optional<QString>());
}

bool ScriptedDialogs::print(QWidget*, QPrinter&)
{
    requests.push_back({ Kind::Print, {}, {}, {}, {}, {}, 0, 0 });
    // Print and printer setup share one queue; with nothing queued both report a cancelled dialog.
    return take(prints, false);
}

bool ScriptedDialogs::printerSetup(QWidget*, QPrinter&)
{
    requests.push_back({ Kind::PrinterSetup, {}, {}, {}, {}, {}, 0, 0 });
    return take(prints, false);
}

std::optional<platform::FontChoice> ScriptedDialogs::chooseFont(QWidget*, const QFont& preset)
{
    requests.push_back({ Kind::Font, {}, {}, {}, preset, {}, 0, 0 });
    return take(fonts, std::optional<platform::FontChoice>());
}

std::optional<QColor> ScriptedDialogs::chooseColor(QWidget*, const QColor& preset)
{
    requests.push_back({ Kind::Color, {}, {}, {}, {}, preset, 0, 0 });
    return take(colors, std::optional<QColor>());
}

std::optional<QString> ScriptedDialogs::chooseFolder(QWidget*, const QString& title)
{
    // The folder dialog's title is kept in the text field, as the Request comment says.
    requests.push_back({ Kind::Folder, {}, title, {}, {}, {}, 0, 0 });
    return take(folders, std::optional<QString>());
}

std::optional<qint64> ScriptedDialogs::askLineNumber(
    QWidget*, const QString& caption, qint64 lineCount, qint64 current)
{
    requests.push_back({ Kind::LineNumber, caption, {}, {}, {}, {}, lineCount, current });
    return take(lineNumbers, std::optional<qint64>());
}

} // namespace testkit
