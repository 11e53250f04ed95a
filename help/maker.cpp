// SPDX-License-Identifier: GPL-3.0-or-later
// The maker's values and the addresses made from them.
#include "help/maker.h"

namespace maker {

// Capitals in the host and the address are shown as they are and opened lower-cased.
const QString Host = QStringLiteral("Tarvel.Example.org");
const QString Mail = QStringLiteral("Tarvel@Example.org");
const QString Name = QStringLiteral("Мастерская «Тарвел»");
const QString Town = QStringLiteral("г. Тарвельск");

namespace {
    // Only ASCII letters are lowered, so that an address never depends on the user's locale or
    // on letters outside the Latin alphabet.
    QString asciiLower(QString text)
    {
        for (QChar& c : text) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        return text;
    }
}

QString webAddress(const QString& host) { return QStringLiteral("http://") + asciiLower(host); }

QString mailAddress(const QString& mail, const QString& subject)
{
    QString encoded = subject;
    encoded.replace(u' ', QStringLiteral("%20"));
    return QStringLiteral("mailto:") + asciiLower(mail) + QStringLiteral("?subject=") + encoded;
}

QString townDateLine(const QString& town)
{
    static const QString kDate = QStringLiteral("ноябрь 2006");
    constexpr qsizetype kLength = 77;
    return town.leftJustified(kLength - kDate.size(), u' ', true) + kDate;
}

} // namespace maker
