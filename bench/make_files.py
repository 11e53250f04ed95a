#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the benchmark's text files: seeded Russian and Latin text.

Files (in the folder given, default bench/files):
  text_1mb.txt, text_16mb.txt, text_100mb.txt  CR LF lines of 20 to 120 characters, Windows-1251
  line_1mb.txt, line_8mb.txt, line_50mb.txt    the same words in one line, no line break
  text_100mb_utf8.txt                          100 MB of the same kind of text in UTF-8
  text_100mb_as_utf8.txt                       all of text_100mb.txt's text in UTF-8 (about 160 MB)
  text_100mb_koi8r.txt, text_100mb_cp866.txt, text_100mb_iso88595.txt, text_100mb_mac.txt
                                               all of text_100mb.txt's text in KOI8-R, CP866,
                                               ISO-8859-5 and Mac Cyrillic (100 MB each)
  text_100mb_utf16le.txt                       all of it in UTF-16 LE after its byte-order mark
                                               (200 MB)
With --large, also:
  text_1gb.txt                                 ten copies of text_100mb.txt (1 GB), for the
                                               largest-file benchmarks; not made by default
  text_3gb_utf8.txt                            nineteen copies of text_100mb_as_utf8.txt
                                               (3 GB, 1.97 billion characters: a document
                                               holds at most 2.1 billion)
The same seed gives the same bytes on every machine.
"""
import os
import random
import sys

RUSSIAN = (
    "и в не на я быть он с что а по это она этот к но они мы как из у который то за свой "
    "весь год от так о для ты же все тот мочь вы человек такой его сказать только или ещё "
    "бы себя один когда уже до время если сам другой вот говорить наш мой знать стать при "
    "чтобы дело жизнь кто первый очень два день её новый рука даже во со раз где там под "
    "можно ну какой после их работа без самый потом надо хотеть ли слово идти большой "
    "должен место иметь ничто Москва Россия Ёлка Щука Эхо Юг Объявление съезд").split()
LATIN = (
    "the of and to in is was that for it with as his on be at by had are but from not "
    "have this which were all she they you one word out there can when what time would "
    "log ERROR WARN INFO request=42 user_id status=200 path=/api/v1/items").split()
PUNCT = [",", ".", ";", ":", "!", "?", " -", ""]


def words(rng):
    while True:
        w = rng.choice(RUSSIAN) if rng.random() < 0.7 else rng.choice(LATIN)
        if rng.random() < 0.08:
            w = w.capitalize()
        if rng.random() < 0.1:
            w += rng.choice(PUNCT)
        yield w


def make_line(rng, gen):
    target = rng.randint(20, 120)
    parts = []
    size = -1
    while True:
        w = next(gen)
        if size + 1 + len(w) > target:
            break
        parts.append(w)
        size += 1 + len(w)
    line = " ".join(parts)
    if len(line) < 20:
        line = (line + " " + "x" * 20)[:target]
    return line


# Encodings written after a byte-order mark: Python's "utf-16" would put one before every piece.
MARKS = {"utf-16-le": b"\xff\xfe"}


def write_pieces(path, size, next_piece, encoding, counted):
    """Writes pieces in `encoding` until their form in `counted` holds at least `size` bytes: files
    of the same seed and the same `counted` hold the same text in every encoding."""
    written = 0
    chunk = [MARKS.get(encoding, b"")]
    with open(path, "wb") as out:
        while written < size:
            piece = next_piece()
            chunk.append(piece.encode(encoding))
            written += len(piece.encode(counted))
            if len(chunk) >= 4096:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))


def write_lines(path, size, seed, encoding, counted):
    rng = random.Random(seed)
    gen = words(rng)
    write_pieces(path, size, lambda: make_line(rng, gen) + "\r\n", encoding, counted)


def write_single_line(path, size, seed, encoding, counted):
    gen = words(random.Random(seed))
    write_pieces(path, size, lambda: next(gen) + " ", encoding, counted)


def write_copies(path, source, copies):
    with open(source, "rb") as part:
        data = part.read()
    with open(path, "wb") as out:
        for _ in range(copies):
            out.write(data)


def main():
    args = [a for a in sys.argv[1:] if a != "--large"]
    large = len(args) != len(sys.argv) - 1
    folder = args[0] if args else os.path.join(os.path.dirname(__file__), "files")
    os.makedirs(folder, exist_ok=True)
    mb = 1 << 20
    jobs = [  # name, writer, size, seed, encoding, the encoding whose bytes make up the size
        ("text_1mb.txt", write_lines, 1 * mb, 1, "cp1251", "cp1251"),
        ("text_16mb.txt", write_lines, 16 * mb, 2, "cp1251", "cp1251"),
        ("text_100mb.txt", write_lines, 100 * mb, 3, "cp1251", "cp1251"),
        ("line_1mb.txt", write_single_line, 1 * mb, 4, "cp1251", "cp1251"),
        ("line_8mb.txt", write_single_line, 8 * mb, 5, "cp1251", "cp1251"),
        ("line_50mb.txt", write_single_line, 50 * mb, 6, "cp1251", "cp1251"),
        ("text_100mb_utf8.txt", write_lines, 100 * mb, 3, "utf-8", "utf-8"),
        ("text_100mb_as_utf8.txt", write_lines, 100 * mb, 3, "utf-8", "cp1251"),
        ("text_100mb_koi8r.txt", write_lines, 100 * mb, 3, "koi8-r", "cp1251"),
        ("text_100mb_cp866.txt", write_lines, 100 * mb, 3, "cp866", "cp1251"),
        ("text_100mb_iso88595.txt", write_lines, 100 * mb, 3, "iso8859-5", "cp1251"),
        ("text_100mb_mac.txt", write_lines, 100 * mb, 3, "mac-cyrillic", "cp1251"),
        ("text_100mb_utf16le.txt", write_lines, 100 * mb, 3, "utf-16-le", "cp1251"),
    ]
    for name, writer, size, seed, encoding, counted in jobs:
        path = os.path.join(folder, name)
        if os.path.exists(path) and os.path.getsize(path) >= size:
            continue
        writer(path, size, seed, encoding, counted)
        print(path, os.path.getsize(path))
    if large:
        path = os.path.join(folder, "text_1gb.txt")
        source = os.path.join(folder, "text_100mb.txt")
        if not os.path.exists(path) or os.path.getsize(path) < 10 * os.path.getsize(source):
            write_copies(path, source, 10)
            print(path, os.path.getsize(path))
        path = os.path.join(folder, "text_3gb_utf8.txt")
        source = os.path.join(folder, "text_100mb_as_utf8.txt")
        if not os.path.exists(path) or os.path.getsize(path) < 19 * os.path.getsize(source):
            write_copies(path, source, 19)
            print(path, os.path.getsize(path))


if __name__ == "__main__":
    main()
