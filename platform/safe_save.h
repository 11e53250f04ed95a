// The one routine through which every file the program writes is saved: it reports every
// failure and never leaves the old file cut short or half replaced.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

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
// the state folder first and removed only once the new content is whole (a save that cannot
// make that copy is refused). A kill in the middle of an in-place save leaves that copy behind.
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

// Where data that is neither a document nor a setting lives: $XDG_STATE_HOME/tarv, by default
// ~/.local/state/tarv. Not created here.
QString stateFolder();

} // namespace platform
