// SPDX-License-Identifier: GPL-3.0-or-later
// Display rows of text in a font of fixed pitch, counted the way Qt's text layout wraps it (at
// word boundaries, anywhere in a word wider than a row) from the pitch and the text's line-break
// opportunities, without shaping the text: laying out a block of thousands of characters costs
// about a hundred times more.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringView>
#include <QTextOption>
#include <cstdint>
#include <vector>

class FixedPitchRows
{
public:
    // Takes the font and the text option of the layout. Rows are counted only in a font whose
    // glyphs all have one advance, wrapped as the editor wraps them.
    void setFont(const QFont& font);
    void setTextOption(const QTextOption& option);
    bool usable() const { return m_pitch > 0 && m_wrapsAsEditor; }

    // Break opportunities inside the words of one block's text, found as its lines need them.
    struct Breaks {
        std::vector<qsizetype> positions; // ascending
        qsizetype covered = -1; // the text up to here (inclusive) has been looked through
    };
    // Display rows of the line text[start, end) of a block's text (a line ends at a line
    // separator or at the block's end) at a layout width, or 0 where only laying it out can tell:
    // a character of another advance or with a glyph reaching past it, a tab, a run of blanks
    // wider than a row, or a row that ends where the overhang of a glyph would decide.
    int rows(const QString& text, qsizetype start, qsizetype end, qreal width, Breaks& breaks);

private:
    struct Row {
        qsizetype next = 0; // where the next row starts
        bool overfull = false; // a word wider than the row: Qt lays the row out again anywhere
        bool unknown = false;
    };
    static int rowsOfPitch(const char16_t* text, qsizetype start, qsizetype end, qint64 columns,
        const std::vector<qsizetype>& breaks);
    Row layRow(QStringView text, qsizetype from, qsizetype end, bool anywhere,
        const std::vector<qsizetype>& breaks, qint64 width, qint64 maxOverhang) const;
    // Adds the break opportunities between two non-blank characters of text[start, end).
    void findBreaks(const QString& text, qsizetype start, qsizetype end, Breaks& breaks);
    std::uint8_t glyph(char16_t u);

    QFontMetricsF m_metrics { QFont() };
    qint64 m_pitch = 0; // in 1/64 pixel, as Qt's layout adds advances; 0: not of fixed pitch
    bool m_wrapsAsEditor = false;
    qint64 m_minRightBearing = 0; // the font's largest overhang, as the layout assumes it
    // Per character below U+0590: measured, fit to count (plain glyph of the pitch), its kind.
    std::vector<std::uint8_t> m_glyphs;
    std::vector<std::int16_t> m_overhang; // in 1/64 pixel
    std::vector<unsigned char> m_finderBuffer;
};
