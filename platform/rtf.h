// SPDX-License-Identifier: GPL-3.0-or-later
// Rich Text Format documents read and written for their text alone.
#pragma once

#include "platform/font_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

// The text of an RTF document: paragraphs (\par, \sect), line breaks (\line, \page) and table
// rows as '\n', tabs and table cells as '\t', special characters (\~, \_, \-, dashes, quotes,
// bullets), 8-bit text decoded by the current font's \fcharset or \cpg (the document's \ansicpg
// where the font names none; a symbol font's as Windows-1252, its bullet as U+2022) and \uN
// characters with their \ucN fallback skipped. Destinations that are not text (tables of fonts,
// colours and styles, document information, pictures, objects' data, field instructions,
// headers, footers, footnotes, "\*" groups) are left out; fields' and objects' results and list
// bullets' text stay. The paragraph mark that ends the last paragraph adds no empty line.
//
// Returns nullopt when the bytes are not RTF: they do not start with "{\rtf" after optional
// blanks, tabs and line breaks. Damaged input never stops the reader; it gives:
// - a missing closing brace (a truncated file): the text up to the end of the data; a group
//   left open swallows what follows it, as in any RTF reader, so the text after an unclosed
//   font table or other skipped destination is not shown;
// - a closing brace with no opening one: ignored, and reading goes on with the document's
//   outermost settings, so text after it (or after the document's last brace) is kept;
// - data cut inside a control word, a \'hh or a \uN fallback: what was complete is kept;
//   \' without hex digits gives nothing;
// - \binN longer than the data: the binary data runs to the end, so nothing after it is read;
// - numbers of any length: kept within +-1,000,000,000 (RTF's are 16 or 32 bits); \uN outside
//   -32768..0x10FFFF gives U+FFFD; control words of any length are read whole;
// - groups nested any number of levels: read without recursion, with memory only for the first
//   1,048,576 levels (deeper groups share the state of the deepest one kept);
// - NUL and other control bytes in the text: ignored like CR and LF (a tab byte is a tab);
//   bytes 0x80 to 0xFF in the text: decoded like \'hh; an unfinished double-byte character
//   (a lead byte alone) is dropped.
std::optional<QString> readRtf(QByteArrayView bytes);

// An RTF 1.x document holding the text in one font: face, size, style and colour as given.
// Characters of Windows-1251 are written as \'hh within a Windows-1251 font, so that 8-bit
// readers get them; every other character (controls, NUL and U+0098 included) as \uN with a
// "?" for readers without Unicode. The document is 7-bit ASCII, and readRtf gives the text back
// exactly, whatever it holds (lone surrogates included).
QByteArray writeRtf(QStringView text, const FontValue& font);

} // namespace platform
