// SPDX-License-Identifier: GPL-3.0-or-later
// Opening addresses through QDesktopServices, with a replaceable opener for tests; stand-in fonts.
#include "platform/desktop_services.h"

#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QUrl>

namespace platform {

namespace {
    AddressOpener& opener()
    {
        static AddressOpener instance;
        return instance;
    }
}

void openAddress(QWidget* owner, const QString& address)
{
    if (opener()) {
        opener()(owner, address);
        return;
    }
    // The address is already encoded ("%20" in a mail subject): tolerant parsing keeps it so.
    // Like the shell's open action, the result is not looked at.
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void setAddressOpener(AddressOpener newOpener) { opener() = std::move(newOpener); }

void addSubstituteFonts()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    // Debian's fonts-wine keeps these in Wine's own folder, which fontconfig does not search; the
    // family name inside the files is "Tahoma".
    static const char* const kFiles[] = {
        "/usr/share/wine/fonts/tahoma.ttf",
        "/usr/share/wine/fonts/tahomabd.ttf",
    };
    for (const char* file : kFiles) {
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
}

} // namespace platform
