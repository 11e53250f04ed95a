// SPDX-License-Identifier: GPL-3.0-or-later
// The generated tables of the single-byte Cyrillic code pages and of the model of Russian text
// that tells them apart (platform/code_page_tables.cpp, written by scripts/code_page_model.py).
#pragma once

#include <array>

namespace platform::codepagetables {

// Classes of characters: 0 to 32 the Russian letters а to я (ё after е) without case; then a
// blank, a digit, a Latin letter, an opening sign, a closing sign, another common sign, and a
// rare character (one that Russian text hardly ever holds: box drawing, Serbian letters...).
constexpr int kClasses = 43;
constexpr int kLetters = 33;
// A symbol is a class, with kCapital added for a capital Cyrillic letter.
constexpr unsigned char kCapital = 64;

// The single-byte pages in the order of kSymbols: Windows-1251, KOI8-R, CP866, ISO-8859-5, Mac
// Cyrillic.
constexpr int kSingleBytePages = 5;

// Characters of the bytes 0x80 to 0xFF; the bytes below are ASCII in every one of these pages.
extern const std::array<char16_t, 128> kKoi8RHigh;
extern const std::array<char16_t, 128> kCp866High;
extern const std::array<char16_t, 128> kIso88595High;
extern const std::array<char16_t, 128> kMacCyrillicHigh;

// The symbol of each byte in each single-byte page.
extern const std::array<std::array<unsigned char, 256>, kSingleBytePages> kSymbols;
// log P(class | class before it), in Russian text.
extern const std::array<std::array<float, kClasses>, kClasses> kPairLog;
// log P(lower case, capital) of a Cyrillic letter after a character that is not a Cyrillic
// letter, after a small letter and after a capital.
extern const std::array<std::array<float, 2>, 3> kCaseLog;

} // namespace platform::codepagetables
