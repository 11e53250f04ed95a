// SPDX-License-Identifier: GPL-3.0-or-later
// The generated tables of the single-byte Cyrillic code pages and of the model of Cyrillic text
// that tells them apart (platform/code_page_tables.cpp, written by scripts/code_page_model.py).
#pragma once

#include <array>

namespace platform::codepagetables {

// Classes of characters: 0 to 32 the Russian letters а to я (ё after е) without case, 33 to 43
// the letters і ї є ґ ў ђ ј љ њ ћ џ of Ukrainian, Belarusian and Serbian; then a blank, a digit,
// a Latin letter, an opening sign, a closing sign, another common sign, a quote, a dash, a symbol
// (№, …), a rare character (one that Cyrillic text hardly ever holds: arrows, accented Latin
// letters...), and each character of pseudo-graphics (box drawing, shades, blocks) a class of
// its own.
constexpr int kClasses = 103;
constexpr int kLetters = 44;
// A symbol is a class, with kCapital added for a capital Cyrillic letter.
constexpr unsigned char kCapital = 128;

// The single-byte pages in the order of kSymbols: Windows-1251, KOI8-R, KOI8-U, CP866,
// ISO-8859-5, Mac Cyrillic.
constexpr int kSingleBytePages = 6;

// Characters of the bytes 0x80 to 0xFF; the bytes below are ASCII in every one of these pages.
extern const std::array<char16_t, 128> kKoi8RHigh;
extern const std::array<char16_t, 128> kKoi8UHigh;
extern const std::array<char16_t, 128> kCp866High;
extern const std::array<char16_t, 128> kIso88595High;
extern const std::array<char16_t, 128> kMacCyrillicHigh;

// The symbol of each byte in each single-byte page.
extern const std::array<std::array<unsigned char, 256>, kSingleBytePages> kSymbols;
// The languages modelled: Russian, Ukrainian, Belarusian, Bulgarian, Serbian.
constexpr int kLanguages = 5;
// The pairs' log-probabilities are in these parts of a natural log unit.
constexpr int kLogUnits = 8;
// log P(class | class before it), in each language's text and in tables drawn with
// pseudo-graphics in its words, in kLogUnits; a letter the language lacks is a rare character.
extern const std::array<std::array<std::array<signed char, kClasses>, kClasses>, kLanguages>
    kPairLog;
// log P(lower case, capital) of a Cyrillic letter after a character that is not a Cyrillic
// letter, after a small letter and after a capital, in each language.
extern const std::array<std::array<std::array<float, 2>, 3>, kLanguages> kCaseLog;

} // namespace platform::codepagetables
