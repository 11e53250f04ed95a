// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers for the tests: a real main window in its own temporary folder, files, keys.
#pragma once

#include "testkit/scripted_dialogs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TForm1;
class TForm2;

namespace testkit {

// Reads and writes whole files as bytes.
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// The same by a file's native name, which need not be UTF-8 (Qt's file classes would not find it).
QByteArray readNativeBytes(const QByteArray& nativePath);
void writeNativeBytes(const QByteArray& nativePath, const QByteArray& bytes);

// Every file and folder below a folder, hidden ones too, as paths relative to it, sorted: what a
// run left behind.
QStringList entriesBelow(const QString& folder);

// Gives a file, folder or link to another local account (nobody:nogroup), as if that account
// had made it. Only root may (as in CI): false elsewhere, and the test skips.
bool giveToOtherAccount(const QString& path);

// One run of the program in miniature: scripted dialogs, a temporary folder that is also the
// current folder and holds the settings file and the state folder ("state/tarv", where an
// in-place save keeps the old content), the data folder ("data", with the desktop's
// recently-used.xbel), the configuration folder ("config"), the main window and the hidden help
// window.
class Fixture
{
public:
    Fixture();
    ~Fixture();

    // Creates the windows with these command-line arguments, and shows the main window.
    TForm1& start(const QStringList& arguments = {}, bool show = true);
    // Closes and destroys the windows (as the end of the program does).
    void stop();

    QString path(const QString& name) const; // a path in the temporary folder
    QString write(const QString& name, const QByteArray& bytes) const; // returns the path
    QString iniPath() const { return path(QStringLiteral("Tarv.ini")); }

    // Real key events to the focused widget of the active window (the editor by default).
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString& text);

    QString panel(int index) const;
    QString text() const; // the editor's whole text, line breaks as '\n'

    TForm1& form() const { return *m_form; }
    TForm2& help() const { return *m_help; }
    ScriptedDialogs dialogs;

private:
    QTemporaryDir m_dir;
    QString m_previousFolder;
    QByteArray m_previousStateHome;
    QByteArray m_previousDataHome;
    QByteArray m_previousConfigHome;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TForm2> m_help;
};

} // namespace testkit
