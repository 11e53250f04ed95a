// Rich Text Format documents read and written for their text alone.
#pragma once

#include "platform/font_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

// The text of an RTF document: paragraphs and line breaks as '\n', tabs, special characters,
// 8-bit text decoded by the current font's character set (the document's code page where the
// font names none) and \uN characters; destinations that are not text (tables of fonts, colours
// and styles, document information, pictures, objects' data, field instructions, headers,
// footers, footnotes, "\*" groups) are left out. The paragraph mark that ends the last
// paragraph adds no empty line.
//
// Returns nullopt when the bytes are not RTF: they do not start with "{\rtf" after optional
// blanks, tabs and line breaks. A damaged document gives the text read up to the damage:
// - a missing closing brace (a truncated file): the text up to the end of the data; a group
//   left open swallows what follows it, as in any RTF reader, so the text after an unclosed
//   font table or other skipped destination is not shown;
// - a closing brace with no opening one: ignored, and reading goes on with the document's
//   outermost settings, so text after it is kept;
// - data cut inside a control word, a \'hh or a \uN fallback: what was complete is kept;
// - \binN longer than the data: the binary data runs to the end, so nothing after it is read;
// - numbers of any length: kept within +-1,000,000,000 (RTF's are 16 or 32 bits); \uN outside
//   -32768..0x10FFFF gives U+FFFD;
// - groups nested any number of levels: read without recursion, with memory only for the first
//   1,048,576 levels (deeper groups share the state of the deepest one kept);
// - NUL and other control bytes in the text: ignored like CR and LF (a tab byte is a tab);
//   bytes 0x80 to 0xFF in the text: decoded like \'hh.
std::optional<QString> readRtf(QByteArrayView bytes);

// An RTF 1.x document holding the text in one font: face, size, style and colour as given.
// Characters of Windows-1251 are written as \'hh within a Windows-1251 font, so that 8-bit
// readers get them; every other character (controls, NUL and U+0098 included) as \uN with a
// "?" for readers without Unicode. The document is 7-bit ASCII, and readRtf gives the text back
// exactly, whatever it holds (lone surrogates included).
QByteArray writeRtf(QStringView text, const FontValue& font);

} // namespace platform
