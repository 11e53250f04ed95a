// SPDX-License-Identifier: GPL-3.0-or-later
// The one routine through which every file the program writes is saved: it reports every
// failure and never leaves the old file cut short or half replaced.
#pragma once

#include "platform/file_identity.h"
#include "platform/state_folder.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// Makes bytes the whole content of the file at path, creating it when absent. A symbolic link
// is followed: the file it names is replaced and the link stays.
//
// The new content goes to a new file in the same folder (every write checked, the data synced),
// which then takes the old file's mode, owner, group and extended attributes (POSIX ACLs
// included) and replaces it in one rename; the folder is synced. Where that would not keep the
// file what it was (several hard links, an owner or attribute the process cannot give) or the
// folder takes no new files, the file is written in place instead: the space for the new
// content is reserved before the first old byte is touched, and the old content is copied to
// the state folder first, with a note naming the file, and removed only once the new content is
// whole (a save that cannot make that copy is refused). A kill in the middle of an in-place save
// leaves that copy behind, which unfinishedSaves() finds.
//
// Throws PlatformError whose message is the system's reason ("No space left on device"); the
// file then holds its old content. Callers put their own message in front.
void saveFileBytes(const QString& path, QByteArrayView bytes);
// The same for content that is made while it is written, so that no more than a piece of it is
// held at a time: size bytes in all, each call of next() gives the following piece (it may wait
// for it; the view stays valid until the next call) and an empty view at the end. A content
// that ends short of size or runs past it fails the save. next() may throw to give the save up:
// the exception goes on to the caller and the file holds its old content.
using PieceSource = std::function<QByteArrayView()>;
void saveFileStream(const QString& path, qint64 size, const PieceSource& next);

// Makes the content (as saveFileStream takes it) the whole of the file name in a folder of the
// state folder: a new file, mode 0600, written, synced and renamed over whatever had that name
// (a symbolic link or a file planted there is replaced, never written through). Throws
// PlatformError with the system's reason; the old file, if any, stays as it was.
void saveStateFile(
    const PrivateFolder& folder, const QByteArray& name, qint64 size, const PieceSource& next);
// The same for a content whose length is known only once it is written, and whose header of
// headerSize bytes comes first: next() gives what follows the header, piece by piece, then an
// empty view; header(its length) gives the header, exactly headerSize bytes, once it is written.
void saveStateFileHeaded(const PrivateFolder& folder, const QByteArray& name, qint64 headerSize,
    const std::function<QByteArray(qint64)>& header, const PieceSource& next);

// An in-place save that did not finish: its process ended (killed, or the machine stopped) after
// the file's old content was copied whole to the state folder, and the file may hold part of the
// new content.
//
// Whether the file is still what that save left of it, as the note written at its start tells:
// the file's identity then and the length being written, and the file as it was found at the
// first start after it.
enum class SinceUnfinishedSave {
    Untouched, // as the save left it, or no longer there: its old content may go back
    Changed, // changed since (saved again, by this program or another): the old content is older
    // than what the file holds and is never put back over it
    NotKnown, // a note of an earlier version, which kept nothing to tell by
};
struct UnfinishedSave {
    QString file; // the file saved, its full path
    QString copy; // the copy of its old content
    QByteArray noteName; // the names of the note and the copy in the state folder
    QByteArray copyName;
    qint64 length = 0;
    SinceUnfinishedSave since = SinceUnfinishedSave::Untouched;
    std::optional<FileIdentity> left; // the file as it was found after the save ended
};
// The unfinished saves of processes that no longer run, each taken as this process's own so that
// no editor starting meanwhile offers it too (until the user decides, it waits for the next
// start). The copies of saves killed before the old content was copied whole are removed: their
// files were not touched. A save of a file (by any of its names) that succeeds removes the
// unfinished saves of that file that no running editor holds.
std::vector<UnfinishedSave> unfinishedSaves();
// Whether its note is still there: a save of its file (the old content of another unfinished
// save of the same file put back, say) ends it.
bool stillUnfinished(const UnfinishedSave& save);
// Puts the old content back into the file through the save routine, then removes the copy.
// Throws PlatformError with the reason; the copy stays then. A file changed since the save
// ended (Changed, or changed while the question waited) is refused.
void restoreUnfinishedSave(const UnfinishedSave& save);
// Removes the copy: the file stays as it is.
void dropUnfinishedSave(const UnfinishedSave& save);

// For tests: called with the descriptor of each file or folder right before the routine syncs it.
using SyncObserver = std::function<void(int fd)>;
void setSyncObserver(SyncObserver observer);

} // namespace platform
