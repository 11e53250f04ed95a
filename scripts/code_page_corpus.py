#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes tests/fixtures/code_pages/: Russian texts cut from Debian's Russian documentation
# (debian-faq-ru, maint-guide-ru, developers-reference-ru) - notes of a few words, single lines,
# paragraphs and whole documents - each converted with iconv into every code page that the
# editor reads; and Windows-1251 texts that keep their typographic signs. The model of Russian text learns from other packages (scripts/code_page_model.py),
# so these texts test it on text it has not seen. Run as root after scripts/setup.sh's packages
# and `apt-get install debian-faq-ru maint-guide-ru developers-reference-ru`.
import os
import random
import re
import shutil
import subprocess
import sys
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import russian_texts  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                   "code_pages")
# The file key of each code page (as the editor names it in its own files), iconv's name and the
# byte-order mark written before the text.
PAGES = [
    ("cp1251", "WINDOWS-1251", b""),
    ("koi8-r", "KOI8-R", b""),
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


def main():
    rng = random.Random(1251)
    documents = []
    paragraphs = []
    for name, text in russian_texts.test_sources():
        found = russian_texts.paragraphs(text)
        paragraphs += found
        if found:
            documents.append("\r\n\r\n".join(wrapped(p) for p in found))
    all_sentences = [s for p in paragraphs for s in sentences(p)]
    texts = {}
    starts = [s for s in all_sentences if cyrillic_words(" ".join(s.split()[:4])) >= 3]
    for i, sentence in enumerate(rng.sample(starts, 40)):
        texts[f"note-{i:02}"] = " ".join(sentence.split()[: rng.randint(2, 5)])
    lines = [s for s in all_sentences if 40 <= len(s) <= 150 and cyrillic_words(s) >= 4]
    for i, sentence in enumerate(rng.sample(lines, 40)):
        texts[f"line-{i:02}"] = sentence
    middle = [p for p in paragraphs if 300 <= len(p) <= 1500]
    for i, paragraph in enumerate(rng.sample(middle, 30)):
        texts[f"paragraph-{i:02}"] = wrapped(paragraph)
    documents.sort(key=len, reverse=True)
    for i, document in enumerate(rng.sample(documents[:12], 5)):
        cut = document[:20000]
        texts[f"document-{i}"] = cut[: cut.rfind("\r\n") if len(document) > 20000 else None]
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


if __name__ == "__main__":
    main()
