// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's recently used files through GLib's GBookmarkFile, which reads and writes the
// freedesktop.org format; the bytes go to disk through the save routine.
#include "platform/recent_files.h"

#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/safe_save.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <glib.h>

namespace platform {

const QString kRecentApplication = QStringLiteral("org.example.tarvel.tarv");

namespace {

    struct BookmarkDeleter {
        void operator()(GBookmarkFile* file) const { g_bookmark_file_free(file); }
    };
    using Bookmarks = std::unique_ptr<GBookmarkFile, BookmarkDeleter>;

    // GLib's error, freed, as a PlatformError naming the list.
    [[noreturn]] void fail(GError* error)
    {
        const QString reason = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        throw PlatformError(
            QStringLiteral("Cannot update %1: %2").arg(displayPath(recentFilesListPath()), reason));
    }

    // The list as it is on disk; an absent file is an empty list.
    Bookmarks loadList()
    {
        Bookmarks list(g_bookmark_file_new());
        QFile file(recentFilesListPath());
        if (!file.exists())
            return list;
        if (!file.open(QIODevice::ReadOnly))
            throw PlatformError(
                cannotOpenFile(recentFilesListPath()) + QStringLiteral(": ") + file.errorString());
        const QByteArray bytes = file.readAll();
        GError* error = nullptr;
        if (!bytes.isEmpty()
            && !g_bookmark_file_load_from_data(
                list.get(), bytes.constData(), gsize(bytes.size()), &error))
            fail(error);
        return list;
    }

    void storeList(GBookmarkFile* list)
    {
        GError* error = nullptr;
        gsize length = 0;
        gchar* data = g_bookmark_file_to_data(list, &length, &error);
        if (!data)
            fail(error);
        const QByteArray bytes(data, qsizetype(length));
        g_free(data);
        // The data folder may not exist yet on a new account; the desktop makes it private.
        const QString folder = recentFilesListPath().section(QLatin1Char('/'), 0, -2);
        if (!QDir().exists(folder)) {
            if (!QDir().mkpath(folder))
                throw PlatformError(cannotCreateFile(recentFilesListPath()));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        saveFileBytes(recentFilesListPath(), bytes);
    }

    // The file's URI, from its bytes on disk (a name that is not UTF-8 keeps them).
    QByteArray uriOf(const QString& path)
    {
        GError* error = nullptr;
        gchar* uri = g_filename_to_uri(nativePath(path).constData(), nullptr, &error);
        if (!uri)
            fail(error);
        QByteArray result(uri);
        g_free(uri);
        return result;
    }

    QString pathOf(const char* uri)
    {
        gchar* name = g_filename_from_uri(uri, nullptr, nullptr);
        if (!name)
            return QString();
        const QString path = pathFromNative(QByteArrayView(name, qsizetype(strlen(name))));
        g_free(name);
        return path;
    }

} // namespace

QString recentFilesListPath()
{
    QString folder = qEnvironmentVariable("XDG_DATA_HOME");
    if (!folder.startsWith(QLatin1Char('/')))
        folder = qEnvironmentVariable("HOME") + QStringLiteral("/.local/share");
    return folder + QStringLiteral("/recently-used.xbel");
}

void noteRecentFile(const QString& path)
{
    Bookmarks list = loadList();
    const QByteArray uri = uriOf(path);
    const QString mime = QMimeDatabase().mimeTypeForFile(displayPath(path)).name();
    // The command the desktop runs to open the file with this program again.
    const QByteArray name = kRecentApplication.toUtf8();
    g_bookmark_file_add_application(list.get(), uri.constData(), name.constData(), "tarv %u");
    g_bookmark_file_set_mime_type(list.get(), uri.constData(), mime.toUtf8().constData());
    storeList(list.get());
}

QStringList recentFiles(int count)
{
    Bookmarks list = loadList();
    const QByteArray name = kRecentApplication.toUtf8();
    std::vector<std::pair<GDateTime*, QString>> used;
    gsize length = 0;
    gchar** uris = g_bookmark_file_get_uris(list.get(), &length);
    for (gsize i = 0; i < length; ++i) {
        GDateTime* stamp = nullptr;
        guint times = 0;
        if (!g_bookmark_file_get_application_info(
                list.get(), uris[i], name.constData(), nullptr, &times, &stamp, nullptr))
            continue;
        const QString path = pathOf(uris[i]);
        if (!path.isEmpty() && stamp)
            used.emplace_back(g_date_time_ref(stamp), path);
    }
    g_strfreev(uris);
    // Newest first; of two used in the same second, the later one in the list.
    std::stable_sort(used.rbegin(), used.rend(),
        [](const auto& a, const auto& b) { return g_date_time_compare(a.first, b.first) < 0; });
    QStringList paths;
    for (auto& [stamp, path] : used) {
        if (paths.size() < count)
            paths << path;
        g_date_time_unref(stamp);
    }
    return paths;
}

void forgetRecentFile(const QString& path)
{
    Bookmarks list = loadList();
    const QByteArray uri = uriOf(path);
    const QByteArray name = kRecentApplication.toUtf8();
    if (!g_bookmark_file_remove_application(list.get(), uri.constData(), name.constData(), nullptr))
        return;
    // An entry no program names any longer is not a recent file of anyone's.
    gsize applications = 0;
    gchar** names
        = g_bookmark_file_get_applications(list.get(), uri.constData(), &applications, nullptr);
    g_strfreev(names);
    if (applications == 0)
        g_bookmark_file_remove_item(list.get(), uri.constData(), nullptr);
    storeList(list.get());
}

} // namespace platform
