// SPDX-License-Identifier: GPL-3.0-or-later
// A file that another program changed since it was read or saved: the question when the window
// becomes active again (read it again?), the question at saving over it, both answers of each,
// the save-changes prompt's way to it, and Save As to another name.
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using testkit::Fixture;
using Kind = testkit::ScriptedDialogs::Kind;
using platform::MessageAnswer;

Q_DECLARE_METATYPE(MessageAnswer)

namespace {

struct timespec modified(const QString& path)
{
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

void setModified(const QString& path, struct timespec time)
{
    const struct timespec times[2] = { time, time };
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// How another program changes doc.txt ("12345" at first).
void changeBehindTheEditor(const QString& how, const QString& path)
{
    const struct timespec before = modified(path);
    if (how == "longer") {
        testkit::writeBytes(path, "other program's text");
    } else if (how == "same size, same second") {
        testkit::writeBytes(path, "54321");
        setModified(path, { before.tv_sec, (before.tv_nsec + 1) % 1000000000 });
    } else if (how == "replaced, same size and time") {
        testkit::writeBytes(path + ".new", "54321");
        setModified(path + ".new", before);
        QFile::remove(path);
        QFile::rename(path + ".new", path);
    }
}

const QString kQuestionEnd
    = QStringLiteral(" изменен другой программой после того, как был открыт или "
                     "сохранен. Заменить его текстом из окна ?");

// Another program's window takes the activation, and gives it back to the editor's window.
void leaveAndComeBack(QWidget& other, TForm1& form)
{
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.hide();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The question is asked once the activation is done.
    QCoreApplication::processEvents();
}

} // namespace

class TestChangedOnDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveAsksBeforeOverwriting_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<MessageAnswer>("answer");
        for (const char* how :
            { "longer", "same size, same second", "replaced, same size and time" }) {
            QTest::addRow("%s, yes", how) << QString(how) << MessageAnswer::Yes;
            QTest::addRow("%s, no", how) << QString(how) << MessageAnswer::No;
        }
    }
    void saveAsksBeforeOverwriting()
    {
        QFETCH(QString, how);
        QFETCH(MessageAnswer, answer);
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "12345");
        fixture.start({ document });
        fixture.type(QStringLiteral("mine "));
        changeBehindTheEditor(how, document);
        const QByteArray theirs = testkit::readBytes(document);

        fixture.dialogs.answers = { answer };
        fixture.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fixture.dialogs.count(Kind::Question), 1);
        QCOMPARE(fixture.dialogs.last(Kind::Question)->text,
            QStringLiteral("Файл ") + document + kQuestionEnd);
        QCOMPARE(fixture.dialogs.last(Kind::Question)->caption,
            QStringLiteral("Tarvel Text Editor (Tarv)  ver 1.3.1"));
        if (answer == MessageAnswer::Yes) {
            QCOMPARE(testkit::readBytes(document), QByteArray("mine 12345"));
            QCOMPARE(fixture.panel(2), QString());
            // What the editor wrote is no longer "changed by another program".
            fixture.type(QStringLiteral("x"));
            fixture.key(Qt::Key_F2);
            QCOMPARE(fixture.dialogs.count(Kind::Question), 1);
            QCOMPARE(testkit::readBytes(document), QByteArray("mine x12345"));
        } else {
            QCOMPARE(testkit::readBytes(document), theirs);
            QCOMPARE(fixture.panel(2), QStringLiteral("Изменен"));
        }
    }

    // Coming back to the window, the user is asked whether to read the changed file again, once
    // for each change: an unmodified text loses nothing, a modified one is kept unless the user
    // says so, and Save still asks before writing over the other program's text.
    void activationAsksToReadAgain_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("unmodified, yes") << false << MessageAnswer::Yes;
        QTest::newRow("unmodified, no") << false << MessageAnswer::No;
        QTest::newRow("modified, yes") << true << MessageAnswer::Yes;
        QTest::newRow("modified, no") << true << MessageAnswer::No;
    }
    void activationAsksToReadAgain()
    {
        QFETCH(bool, modified);
        QFETCH(MessageAnswer, answer);
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "12345");
        TForm1& form = fixture.start({ document });
        QWidget other;
        // Activation alone, with the file as it was read, asks nothing.
        leaveAndComeBack(other, form);
        QCOMPARE(fixture.dialogs.count(Kind::Question), 0);
        if (modified)
            fixture.type(QStringLiteral("mine "));
        const QString before = fixture.text();
        changeBehindTheEditor(QStringLiteral("longer"), document);

        fixture.dialogs.answers = { answer };
        leaveAndComeBack(other, form);
        QCOMPARE(fixture.dialogs.count(Kind::Question), 1);
        QCOMPARE(fixture.dialogs.last(Kind::Question)->text,
            QStringLiteral("Файл ") + document
                + (modified
                        ? QStringLiteral(" изменен другой программой. Прочитать его заново, "
                                         "потеряв изменения, сделанные в окне ?")
                        : QStringLiteral(" изменен другой программой. Прочитать его заново ?")));
        QCOMPARE(fixture.dialogs.last(Kind::Question)->caption,
            QStringLiteral("Tarvel Text Editor (Tarv)  ver 1.3.1"));
        // Enter reads an unmodified text again, and keeps a modified one.
        QCOMPARE(fixture.dialogs.last(Kind::Question)->defaultAnswer,
            modified ? MessageAnswer::No : MessageAnswer::Yes);
        const bool readAgain = answer == MessageAnswer::Yes;
        QCOMPARE(fixture.text(), readAgain ? QStringLiteral("other program's text") : before);
        QCOMPARE(fixture.panel(2), modified && !readAgain ? QStringLiteral("Изменен") : QString());
        QCOMPARE(testkit::readBytes(document), QByteArray("other program's text"));

        // The same change is not asked about again.
        leaveAndComeBack(other, form);
        QCOMPARE(fixture.dialogs.count(Kind::Question), 1);
        if (modified && !readAgain) {
            // Save still asks before writing over the other program's text.
            fixture.key(Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(fixture.dialogs.count(Kind::Question), 2);
            QVERIFY(fixture.dialogs.last(Kind::Question)->text.endsWith(kQuestionEnd));
            QCOMPARE(testkit::readBytes(document), QByteArray("other program's text"));
        }
        // A new change is.
        const int asked = fixture.dialogs.count(Kind::Question);
        changeBehindTheEditor(QStringLiteral("same size, same second"), document);
        leaveAndComeBack(other, form);
        QCOMPARE(fixture.dialogs.count(Kind::Question), asked + 1);
    }

    // The save-changes prompt's Yes goes through the same question; its No keeps the window.
    void closeAsksTooAndNoKeepsTheWindow()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "12345");
        TForm1& form = fixture.start({ document });
        fixture.type(QStringLiteral("mine "));
        changeBehindTheEditor(QStringLiteral("longer"), document);
        fixture.dialogs.answers = { MessageAnswer::Yes, MessageAnswer::No };
        QVERIFY(!form.close());
        QCOMPARE(fixture.dialogs.count(Kind::Question), 2);
        QVERIFY(fixture.dialogs.requests[1].text.endsWith(kQuestionEnd));
        QVERIFY(form.isVisible());
        QCOMPARE(testkit::readBytes(document), QByteArray("other program's text"));
        QCOMPARE(fixture.panel(2), QStringLiteral("Изменен"));
    }

    void saveAsToAnotherNameNeverAsks()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "12345");
        const QString other = fixture.write(QStringLiteral("other.txt"), "other");
        fixture.start({ document });
        fixture.type(QStringLiteral("mine "));
        changeBehindTheEditor(QStringLiteral("longer"), document);
        fixture.dialogs.files = { other };
        fixture.key(Qt::Key_S, Qt::AltModifier);
        QCOMPARE(fixture.dialogs.count(Kind::Question), 0);
        QCOMPARE(testkit::readBytes(other), QByteArray("mine 12345"));
        QCOMPARE(testkit::readBytes(document), QByteArray("other program's text"));
    }
};

QTEST_MAIN(TestChangedOnDisk)
#include "test_changed_on_disk.moc"
