// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a large file in parts: the first part at once, the rest appended to the document in
// idle time, decoded as it goes in. The editing control keeps its caret and view around each part.
#pragma once

#include "document/file_forms.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>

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
    // A large file is read part by part from `file` (bytes then stays empty), so that its bytes
    // are never all in memory beside its text. Throws platform::PlatformError where the file
    // cannot be read.
    FirstPart begin(QByteArray bytes, std::shared_ptr<PlainFile> file = nullptr,
        const std::optional<platform::ChosenReading>& reading = std::nullopt);
    // Takes in the rest in idle time, once the first part is in the document. Anything the user
    // does meanwhile (a key, a click, a menu, closing the window) completes the loading first.
    void run();
    bool isLoading() const { return m_size > 0; }
    // Appends all the rest now, under a busy cursor. False when memory ran out or the file could
    // not be read on the way: the loading has stopped, the document holds part of the text.
    bool finish();
    // Why the last loading failed: the file's read error, or empty when memory ran out.
    const QString& readError() const { return m_readError; }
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
    // Memory ran out or the file could not be read while a part went in, in idle time or as
    // something the user did completed the loading: the loading has stopped, the document holds
    // part of the text.
    void failed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the next part ends: after a line feed, before a very long line, or inside one.
    // partBytes: the part's size, at most linechunks::kChunkedFromBytes.
    qint64 nextPartEnd(qint64 partBytes);
    // The window holds the file's bytes from the next part on up to `to` (or the file's end).
    void fillWindow(qint64 to);
    void appendPart(qint64 end);
    // The file's text up to `end` once more, in the code page decided at last.
    QString decodeAgain(qint64 end);
    // Runs `load`; false when memory ran out or the file could not be read (m_readError).
    template <typename Load> bool guarded(Load&& load);
    void loadNextPart();
    void endLoading();

    QTextDocument* m_document;
    std::function<bool()> m_windowShown;
    fileforms::TextDecoder m_decoder;
    std::shared_ptr<PlainFile> m_file; // read part by part; none when m_window holds it all
    QByteArray m_window; // the file's bytes from m_windowStart on
    qint64 m_windowStart = 0;
    qint64 m_size = 0; // the size of a file still loading, 0 when none is
    qint64 m_offset = 0; // how many of its bytes the document holds
    qint64 m_partBytes = 0; // the size of a part
    // The end of a very long line coming in, past its line feed (kUnknownEnd: beyond the window).
    qint64 m_longLineEnd = 0;
    QString m_readError;
    LineFeeds m_lineFeeds; // where the parts can end
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock; // since the loading began
};
