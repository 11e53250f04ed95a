// SPDX-License-Identifier: GPL-3.0-or-later
// The display-line index's tree arithmetic checked against plain sums and scans of its entries,
// through random sets and splices in the middle and at the end.
#include "document/display_lines.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

class TestDisplayLineIndex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matchesPlainScans()
    {
        // A fixed seed makes every run draw the same rounds, so a failing step can be repeated.
        QRandomGenerator random(20261213);
        for (int round = 0; round < 40; ++round) {
            DisplayLineIndex index;
            // The model holds 0 for an unknown block and a display-line count of 1 to 3 for a
            // known one; reset leaves every block unknown.
            std::vector<int> lines(std::size_t(random.bounded(0, 300)), 0);
            index.reset(int(lines.size()));
            for (int step = 0; step < 60; ++step) {
                const int n = int(lines.size());
                const int kind = random.bounded(4);
                // Half the steps set a block; a splice is done otherwise, and always when there
                // are no blocks.
                if (kind < 2 && n > 0) {
                    // Mostly known blocks, now and then one made unknown again.
                    const int block = random.bounded(n);
                    const int value = random.bounded(5) == 0 ? 0 : random.bounded(1, 4);
                    index.set(block, value);
                    lines[std::size_t(block)] = value;
                } else {
                    const int first = random.bounded(n + 1);
                    // Since first can equal n and oldCount stays within n - first, splices at the
                    // end and empty splices are covered.
                    const int oldCount = random.bounded(n - first + 1);
                    const int newCount = random.bounded(4);
                    index.splice(first, oldCount, newCount);
                    lines.erase(lines.begin() + first, lines.begin() + first + oldCount);
                    lines.insert(lines.begin() + first, std::size_t(newCount), 0);
                }
                QCOMPARE(index.size(), int(lines.size()));
                int unknown = 0;
                // From runs to size inclusive; with lines {2,0,1}, nextUnknown gives 1 from 0 and
                // 3 (the size, none left) from 2.
                for (int from = 0; from <= index.size(); ++from) {
                    int next = from;
                    while (next < index.size() && lines[std::size_t(next)] != 0)
                        ++next;
                    QCOMPARE(index.nextUnknown(from), next);
                    QCOMPARE(index.unknownBefore(from), unknown);
                    // Counted after the comparisons, so unknownBefore(from) counts only blocks
                    // before from.
                    if (from < index.size() && lines[std::size_t(from)] == 0)
                        ++unknown;
                }
                QCOMPARE(index.unknownTotal(), unknown);
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestDisplayLineIndex)
#include "test_display_line_index.moc"
