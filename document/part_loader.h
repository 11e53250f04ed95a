// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a large file in parts: the first part at once, the rest appended to the document in
// idle time, decoded as it goes in. The editing control keeps its caret and view around each part.
#pragma once

#include "document/file_forms.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QTextDocument;
class QTimer;

// How a file's line feeds look: a byte 0A, or a UTF-16 code unit (two bytes at an even offset).
struct LineFeeds {
    int unit = 1; // bytes
    bool bigEndian = false;
};

class PartLoader : public QObject
{
    Q_OBJECT
public:
    // windowShown tells whether the window that shows the document is on screen: the rest waits
    // for that, a moment at most.
    PartLoader(QTextDocument* document, std::function<bool()> windowShown, QObject* parent);

    // The text to put in the document at once: a small file whole, a large one's first part
    // packed (several lines in a block). The rest comes after run().
    // The code page is decided from all of a small file's bytes; a large file's part by part,
    // as they come in (see fileforms::TextDecoder::deciding), so that its first part shows at
    // once: readAgain() and codePageChanged() follow where a later part changes the verdict.
    struct FirstPart {
        QString text;
        bool packed = false;
        fileforms::CodePage codePage = fileforms::CodePage::Windows1251;
    };
    // reading: the code page a user chose to read the file in, in place of the decision (its
    // bytes are valid in it, see platform::readingIn).
    FirstPart begin(
        QByteArray bytes, const std::optional<platform::ChosenReading>& reading = std::nullopt);
    // Takes in the rest in idle time, once the first part is in the document. Anything the user
    // does meanwhile (a key, a click, a menu, closing the window) completes the loading first.
    void run();
    bool isLoading() const { return !m_pending.isEmpty(); }
    // Appends all the rest now, under a busy cursor. False when memory ran out on the way: the
    // loading has stopped, the document holds part of the text.
    bool finish();
    // Drops the rest (another text replaces the document's).
    void stop();

Q_SIGNALS:
    // Around each part appended at the document's end (from position `start`); a long part holds
    // a line that takes a while to lay out, and a busy cursor is shown until after appended().
    void aboutToAppend();
    void appended(int start, bool longPart);
    // A file shown as UTF-8 so far turned out not to be: its text up to the part that showed it,
    // in Windows-1251, takes the place of the document's whole text.
    void readAgain(const QString& text);
    void codePageChanged(fileforms::CodePage codePage);
    // A line too long to lay out at typing speed is coming in: it is kept as several blocks.
    void chunkedLine();
    void progress(int percent); // 0 to 99, then 100 with finished() when whole
    void finished();
    // Memory ran out while a part went in, in idle time or as something the user did completed
    // the loading: the loading has stopped, the document holds part of the text.
    void failed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the next part ends: after a line feed, before a very long line, or inside one.
    // partBytes: the part's size, at most linechunks::kChunkedFromBytes.
    qsizetype nextPartEnd(qsizetype partBytes);
    void appendPart(qsizetype end);
    void loadNextPart();
    void endLoading();
    void fail();

    QTextDocument* m_document;
    std::function<bool()> m_windowShown;
    fileforms::TextDecoder m_decoder;
    QByteArray m_pending; // the bytes of a file still loading
    qsizetype m_pendingOffset = 0; // how many of them the document holds
    qsizetype m_partBytes = 0; // the size of a part
    qsizetype m_longLineEnd = 0; // the end of a very long line coming in, past its line feed
    LineFeeds m_lineFeeds; // where the parts can end
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock; // since the loading began
};
