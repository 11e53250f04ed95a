// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar as a screen reader and a mouse user meet it: each panel a named accessible
// element, and a clipped panel's whole text in its tool tip (that a change is announced is seen
// over the accessibility bus, in test_accessibility.py: offscreen, Qt sends no announcements).
#include "platform/status_bar.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace {

// The bar's first panels as the main window makes them.
void addWindowPanels(platform::StatusBar& bar)
{
    bar.addPanel(64, Qt::AlignHCenter, QStringLiteral("1 : 1"));
    bar.addPanel(96, Qt::AlignHCenter, QStringLiteral("0 : 0"));
    bar.addPanel(58, Qt::AlignLeft, QStringLiteral(" NoName"));
}

} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void panelsAreNamedAccessibleChildren()
    {
        platform::StatusBar bar;
        addWindowPanels(bar);
        bar.resize(400, bar.height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&bar);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::StatusBar);
        QCOMPARE(face->childCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* panel = face->child(i);
            QVERIFY(panel && panel->isValid());
            QCOMPARE(panel, face->child(i)); // one element per panel, kept
            QCOMPARE(panel->role(), QAccessible::StaticText);
            QCOMPARE(panel->text(QAccessible::Name), bar.panelText(i));
            QCOMPARE(panel->parent(), face);
            QCOMPARE(face->indexOfChild(panel), i);
            const QRect rect = bar.panelRect(i);
            QCOMPARE(panel->rect(), QRect(bar.mapToGlobal(rect.topLeft()), rect.size()));
            QCOMPARE(face->childAt(panel->rect().center().x(), panel->rect().center().y()), panel);
        }
        QCOMPARE(face->child(3), nullptr);
    }

    void aClippedPanelShowsItsWholeTextAsToolTip_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clipped");
        QTest::newRow("caret fits") << 0 << "12 : 345" << false;
        QTest::newRow("caret of a 16 MB file") << 0 << "10858 : 162955" << false;
        QTest::newRow("statistics fit") << 1 << "9999 : 99999" << false;
        QTest::newRow("statistics of a 1 GB file") << 1 << "15035120 : 1018505870" << false;
        QTest::newRow("a path that looks like markup")
            << 2 << " /home/user/<b>notes</b> & plans.txt" << true;
    }

    void aClippedPanelShowsItsWholeTextAsToolTip()
    {
        QFETCH(int, panel);
        QFETCH(QString, text);
        QFETCH(bool, clipped);
        platform::StatusBar bar;
        addWindowPanels(bar);
        bar.resize(64 + 96 + 58 + 3 * 2, bar.height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.setPanelText(panel, text);
        QCOMPARE(bar.isPanelClipped(panel), clipped);
        // A panel keeps its width while its text fits, and grows to show a longer one whole,
        // without covering the panels after it; the last panel stretches and clips instead.
        const int set = panel == 1 ? 96 : panel == 0 ? 64 : 58;
        const int needed = bar.fontMetrics().horizontalAdvance(text) + 6;
        QCOMPARE(bar.panelWidth(panel), panel < 2 ? qMax(set, needed) : set);
        if (panel < 2)
            QVERIFY(bar.panelRect(panel).right() < bar.panelRect(panel + 1).left());
        QCOMPARE(QAccessible::queryAccessibleInterface(&bar)->child(panel)->text(QAccessible::Name),
            text);

        QToolTip::hideText();
        const QPoint at = bar.panelRect(panel).center();
        QHelpEvent help(QEvent::ToolTip, at, bar.mapToGlobal(at));
        QApplication::sendEvent(&bar, &help);
        if (!clipped) {
            QVERIFY(!QToolTip::isVisible());
            return;
        }
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), text);
        QToolTip::hideText();
    }

    // A panel after the stretching one stands at the bar's right end while shown; hidden, the
    // bar looks and reads as if it had never been added.
    void aTrailingPanelShowsOnlyWhileVisible()
    {
        platform::StatusBar bar;
        addWindowPanels(bar);
        bar.resize(400, bar.height());
        const QRect stretched = bar.panelRect(2);
        bar.addPanel(80, Qt::AlignHCenter, QStringLiteral("UTF-8"));
        bar.setStretchPanel(2);
        bar.setPanelVisible(3, false);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&bar);
        QCOMPARE(bar.panelRect(2), stretched);
        QCOMPARE(stretched.right(), 399);
        QCOMPARE(face->childCount(), 3);
        QCOMPARE(face->child(3), nullptr);
        QCOMPARE(bar.panelAt(QPoint(390, 5)), 2);

        bar.setPanelVisible(3, true);
        QCOMPARE(bar.panelRect(3), QRect(400 - 80, 1, 80, bar.height() - 1));
        QCOMPARE(bar.panelRect(2), stretched.adjusted(0, 0, -80 - 2, 0));
        QCOMPARE(bar.panelAt(QPoint(390, 5)), 3);
        QCOMPARE(face->childCount(), 4);
        QAccessibleInterface* shown = face->child(3);
        QVERIFY(shown && shown->isValid());
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("UTF-8"));
        QCOMPARE(face->indexOfChild(shown), 3);
        QCOMPARE(face->child(2)->text(QAccessible::Name), QStringLiteral(" NoName"));

        bar.setPanelVisible(3, false);
        QVERIFY(!shown->isValid());
        QCOMPARE(face->childCount(), 3);
        QCOMPARE(bar.panelRect(2), stretched);
    }
};

QTEST_MAIN(TestStatusBar)
#include "test_status_bar.moc"
