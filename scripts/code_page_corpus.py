#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes tests/fixtures/code_pages/: Russian texts cut from Debian's Russian documentation
# (debian-faq-ru, maint-guide-ru, developers-reference-ru) - notes of a few words, single lines,
# paragraphs and whole documents - each converted with iconv into every code page that the
# editor reads; Windows-1251 texts that keep their typographic signs, and notices in capitals;
# the same kinds of text in Ukrainian, Belarusian, Bulgarian and Serbian (languages/LANG/PAGE/),
# in every single-byte page that holds all of a text's letters; and tables drawn with
# pseudo-graphics in CP866 and KOI8-R (tables/). The model learns from other texts
# (scripts/code_page_model.py, scripts/cyrillic_texts.py), so these test it on text it has not
# seen. Run as root after scripts/setup.sh's packages; it installs the documentation it reads.
import os
import random
import re
import shutil
import subprocess
import sys
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cyrillic_texts  # noqa: E402
import russian_texts  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                   "code_pages")
# The file key of each code page (as the editor names it in its own files), iconv's name and the
# byte-order mark written before the text.
PAGES = [
    ("cp1251", "WINDOWS-1251", b""),
    ("koi8-r", "KOI8-R", b""),
    ("koi8-u", "KOI8-U", b""),
    ("cp866", "CP866", b""),
    ("iso-8859-5", "ISO-8859-5", b""),
    ("mac-cyrillic", "MACCYRILLIC", b""),
    ("utf-8", "UTF-8", b""),
    ("utf-8-bom", "UTF-8", b"\xef\xbb\xbf"),
    ("utf-16le", "UTF-16LE", b"\xff\xfe"),
    ("utf-16be", "UTF-16BE", b"\xfe\xff"),
]


def sentences(paragraph):
    return [s.strip() for s in re.split(r"(?<=[.!?])\s+(?=[А-ЯЁ])", paragraph) if s.strip()]


def cyrillic_words(text):
    return sum(bool(re.search("[а-яёА-ЯЁ]", w)) for w in text.split())


def wrapped(text):
    return "\r\n".join(textwrap.wrap(text, 76))


# The single-byte pages (the file key and Python's codec) the other languages' texts are written
# in, where they hold all of a text's letters; the UTF-8 copy is the text expected.
SINGLE_BYTE = [("cp1251", "cp1251"), ("koi8-r", "koi8_r"), ("koi8-u", "koi8_u"),
               ("cp866", "cp866"), ("iso-8859-5", "iso8859_5"), ("mac-cyrillic", "mac_cyrillic")]


def cut_texts(rng, sources, language="ru", counts=(40, 40, 30, 5), document_size=20000):
    """Notes of a few words, lines, paragraphs and documents cut from the sources' prose."""
    documents = []
    paragraphs = []
    for name, text in sources:
        found = (russian_texts.paragraphs(text) if language == "ru"
                 else cyrillic_texts.paragraphs(text, language))
        paragraphs += found
        if found:
            documents.append("\r\n\r\n".join(wrapped(p) for p in found))
    all_sentences = [s for p in paragraphs for s in sentences(p)]
    texts = {}
    notes, lines, middles, whole = counts
    starts = [s for s in all_sentences if cyrillic_words(" ".join(s.split()[:4])) >= 3]
    for i, sentence in enumerate(rng.sample(starts, min(notes, len(starts)))):
        texts[f"note-{i:02}"] = " ".join(sentence.split()[: rng.randint(2, 5)])
    found = [s for s in all_sentences if 40 <= len(s) <= 150 and cyrillic_words(s) >= 4]
    for i, sentence in enumerate(rng.sample(found, min(lines, len(found)))):
        texts[f"line-{i:02}"] = sentence
    middle = [p for p in paragraphs if 300 <= len(p) <= 1500]
    if len(middle) < middles:  # short texts: paragraphs made of consecutive sentences
        middle += [wrapped(" ".join(all_sentences[i:i + 8]))
                   for i in range(0, len(all_sentences) - 8, 8)]
    for i, paragraph in enumerate(rng.sample(middle, min(middles, len(middle)))):
        texts[f"paragraph-{i:02}"] = wrapped(paragraph)
    if len(documents) < 2 * whole:  # few sources: documents of consecutive paragraphs
        documents = ["\r\n\r\n".join(wrapped(p) for p in paragraphs[i:i + 40])
                     for i in range(0, len(paragraphs), 40)]
    documents.sort(key=len, reverse=True)
    for i, document in enumerate(rng.sample(documents[:12], min(whole, len(documents)))):
        cut = document[:document_size]
        texts[f"document-{i}"] = cut[: cut.rfind("\r\n") if len(document) > document_size
                                     else None]
    return texts


def write_single_byte(folder, texts):
    """Each text in UTF-8 (as expected) and in every single-byte page that holds it."""
    os.makedirs(os.path.join(folder, "utf-8"))
    for name, text in texts.items():
        with open(os.path.join(folder, "utf-8", name + ".txt"), "wb") as f:
            f.write(text.encode("utf-8"))
    for key, codec in SINGLE_BYTE:
        os.makedirs(os.path.join(folder, key))
        for name, text in texts.items():
            try:
                converted = text.encode(codec)
            except UnicodeEncodeError:
                continue
            with open(os.path.join(folder, key, name + ".txt"), "wb") as f:
                f.write(converted)


# Tables as a DOS program or a clerk drew them, written here by hand.
HAND_TABLES = [
    """
               ПРАЙС-ЛИСТ на 01.03.1998
┌────┬──────────────────────────┬───────┬──────────┐
│ N  │ Наименование             │ Ед.   │ Цена     │
├────┼──────────────────────────┼───────┼──────────┤
│  1 │ Бумага офисная А4        │ пачка │   42.50  │
│  2 │ Дискета 3.5" HD          │ шт.   │    4.20  │
│  3 │ Картридж для принтера    │ шт.   │  310.00  │
│  4 │ Лента красящая           │ шт.   │   18.75  │
└────┴──────────────────────────┴───────┴──────────┘
""",
    """
╔══════════╤═══════════════════╤═══════════╗
║ День     │ Предмет           │ Аудитория ║
╟──────────┼───────────────────┼───────────╢
║ Пн 8:30  │ Высшая математика │ 214       ║
║ Пн 10:15 │ Физика            │ 305       ║
║ Вт 8:30  │ История           │ 112       ║
║ Ср 12:00 │ Программирование  │ ВЦ-2      ║
╚══════════╧═══════════════════╧═══════════╝
""",
    """
ОТЧЁТ О ДВИЖЕНИИ ТОВАРОВ
╒═══════════════╤════════╤════════╤════════╕
│ Склад         │ Приход │ Расход │ Остаток│
╞═══════════════╪════════╪════════╪════════╡
│ Основной      │   1200 │    850 │    350 │
│ Запасной      │    400 │    120 │    280 │
╘═══════════════╧════════╧════════╧════════╛
Заполнено: ▓▓▓▓▓▓▓▓░░░░ 67%
""",
    """
┌──────────────┐
│ Меню         │
├──────────────┤
│ 1. Ввод      │
│ 2. Просмотр  │
│ 3. Печать    │
│ 0. Выход     │
└──────────────┘
""",
]


def tables(rng, words):
    """Hand-drawn tables and tables drawn from the corpus's own words, few words in many lines."""
    texts = {}
    for i, table in enumerate(HAND_TABLES):
        texts[f"table-{i:02}"] = table.strip("\n").replace("\n", "\r\n")
    for i in range(len(HAND_TABLES), 24):
        texts[f"table-{i:02}"] = cyrillic_texts.random_table(rng, words, numbers=i % 3 != 0)
    return texts


def main():
    cyrillic_texts.ensure_packages()
    rng = random.Random(1251)
    texts = cut_texts(rng, russian_texts.test_sources())
    # Windows-1251 texts as word processors write them, with the typographic signs that only
    # that code page holds: they must never read as another.
    typographic = []
    for name, text in russian_texts.test_sources():
        typographic += [p for p in russian_texts.paragraphs(text, keep="cp1251")
                        if re.search("[«»—–…№“”„]", p)]
    typographic_texts = {}
    for i, paragraph in enumerate(rng.sample(typographic, 30)):
        pieces = sentences(paragraph)
        piece = rng.choice([s for s in pieces if re.search("[«»—–…№“”„]", s)] or pieces)
        typographic_texts[f"typographic-{i:02}"] = piece if i % 2 else wrapped(paragraph)
    # Notices in capitals, as a word processor's Windows-1251: they too must stay.
    capitals = {f"capitals-{i:02}": text.upper() for i, text in enumerate(
        [t for n, t in texts.items() if n.startswith(("note", "line"))][::2])}
    typographic_texts |= capitals
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    os.makedirs(os.path.join(OUT, "cp1251-typographic"))
    for name, text in typographic_texts.items():
        with open(os.path.join(OUT, "cp1251-typographic", name + ".txt"), "wb") as f:
            f.write(text.encode("cp1251"))
    for key, iconv_name, mark in PAGES:
        os.makedirs(os.path.join(OUT, key))
        for name, text in texts.items():
            converted = subprocess.run(["iconv", "-f", "UTF-8", "-t", iconv_name],
                                       input=text.encode("utf-8"), capture_output=True,
                                       check=True).stdout
            with open(os.path.join(OUT, key, name + ".txt"), "wb") as f:
                f.write(mark + converted)
    for number, language in enumerate(cyrillic_texts.LANGUAGES[1:]):
        own = cut_texts(random.Random(1251 + number), cyrillic_texts.test_sources(language),
                        language, document_size=8000)
        write_single_byte(os.path.join(OUT, "languages", language), own)
    words = cyrillic_texts.words_of([t for _, t in russian_texts.test_sources()][:20],
                                    cyrillic_texts.ALPHABETS["ru"])
    drawn = tables(random.Random(866), words)
    os.makedirs(os.path.join(OUT, "tables", "utf-8"))
    for name, text in drawn.items():
        with open(os.path.join(OUT, "tables", "utf-8", name + ".txt"), "wb") as f:
            f.write(text.encode("utf-8"))
    for key, codec in (("cp866", "cp866"), ("koi8-r", "koi8_r")):
        os.makedirs(os.path.join(OUT, "tables", key))
        for name, text in drawn.items():
            with open(os.path.join(OUT, "tables", key, name + ".txt"), "wb") as f:
                f.write(text.encode(codec))


if __name__ == "__main__":
    main()
