// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers for the tests.
#include "testkit/testkit.h"

#include "help/help_window.h"
#include "platform/application.h"
#include "settings/settings_path.h"
#include "window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testkit {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // WriteOnly truncates an existing file; a failed open writes nothing and reports nothing.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray readNativeBytes(const QByteArray& nativePath)
{
    QByteArray bytes;
    // fopen takes the name's bytes as they are, so names that are not UTF-8 are found; a missing
    // file gives empty bytes.
    if (FILE* file = std::fopen(nativePath.constData(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        // Reads 4096-byte chunks until fread returns 0, at the end or on an error.
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, qsizetype(got));
        std::fclose(file);
    }
    return bytes;
}

void writeNativeBytes(const QByteArray& nativePath, const QByteArray& bytes)
{
    if (FILE* file = std::fopen(nativePath.constData(), "wb")) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        std::fclose(file);
    }
}

QStringList entriesBelow(const QString& folder)
{
    QStringList made;
    // Subdirectories makes the walk recursive; sorting removes any dependence on the order the
    // file system lists entries in.
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
             QDirIterator::Subdirectories);
         it.hasNext();)
        made << QDir(folder).relativeFilePath(it.next());
    made.sort();
    return made;
}

bool giveToOtherAccount(const QString& path)
{
    // When either account is missing from the system, id 65534 is used for it.
    const passwd* user = ::getpwnam("nobody");
    const group* group = ::getgrnam("nogroup");
    // && short-circuits, so lchown is tried only as root; lchown changes a link itself, not its
    // target.
    return ::geteuid() == 0
        && ::lchown(QFile::encodeName(path).constData(), user ? user->pw_uid : 65534,
               group ? group->gr_gid : 65534)
        == 0;
}

// The previous folder and variables are captured in the initialisers, before the body changes
// them.
Fixture::Fixture()
    : m_previousFolder(QDir::currentPath())
    , m_previousStateHome(qgetenv("XDG_STATE_HOME"))
    , m_previousDataHome(qgetenv("XDG_DATA_HOME"))
    , m_previousConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    // Relative paths, including the settings file, now land in the temporary folder.
    QDir::setCurrent(m_dir.path());
    setSettingsFilePathOverride(iniPath());
    qputenv("XDG_STATE_HOME", QFile::encodeName(path(QStringLiteral("state"))));
    // The desktop's recently used files and the personal word list stay in the test's folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    platform::Application::reset();
}

Fixture::~Fixture()
{
    // Windows are destroyed first, while the settings override and variables still point into the
    // temporary folder; that folder is removed only after the body has restored the current
    // folder.
    stop();
    setSettingsFilePathOverride(QString());
    qputenv("XDG_STATE_HOME", m_previousStateHome);
    qputenv("XDG_DATA_HOME", m_previousDataHome);
    qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
    QDir::setCurrent(m_previousFolder);
}

TForm1& Fixture::start(const QStringList& arguments, bool show)
{
    // The title is set before the window is built, so the new window sees it.
    platform::Application::setTitle(AppTitle);
    m_form = std::make_unique<TForm1>(arguments);
    m_help = std::make_unique<TForm2>();
    // When showMainForm() declines, the window is neither shown nor focused.
    if (show && platform::Application::showMainForm()) {
        m_form->show();
        m_form->activateWindow();
        QApplication::setActiveWindow(m_form.get());
        m_form->REdit->setFocus();
        // A window that never becomes active only warns; the test goes on.
        if (!QTest::qWaitForWindowActive(m_form.get()))
            qWarning("the main window did not become active");
    }
    return *m_form;
}

void Fixture::stop()
{
    // The help window goes before the main window.
    m_help.reset();
    m_form.reset();
}

QString Fixture::path(const QString& name) const { return m_dir.filePath(name); }

QString Fixture::write(const QString& name, const QByteArray& bytes) const
{
    writeBytes(path(name), bytes);
    return path(name);
}

void Fixture::key(int key, Qt::KeyboardModifiers modifiers)
{
    // With no focused widget, keys go to the editor, so start() must have been called first.
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = m_form->REdit;
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void Fixture::type(const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = m_form->REdit;
    // Return and Tab are sent as keys, ASCII as key clicks; any other character, e.g. "ї", arrives
    // as text with Qt::Key_unknown.
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(target, Qt::Key_Return);
        else if (c == u'\t')
            QTest::keyClick(target, Qt::Key_Tab);
        else if (c.unicode() < 0x80)
            QTest::keyClick(target, c.toLatin1());
        else {
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(
                QTest::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Needs a started form: m_form is dereferenced without a check.
QString Fixture::panel(int index) const { return m_form->SBar->panelText(index); }

QString Fixture::text() const { return m_form->REdit->toPlainText(); }

} // namespace testkit
