// SPDX-License-Identifier: GPL-3.0-or-later
// The maker of the program as the help window names it, and the web and mail addresses made from
// those values.
#pragma once

#include <QString>

namespace maker {

extern const QString Host; // the web site's host name, as the banner shows it
extern const QString Mail; // the mail address
extern const QString Name; // the caption of the mail link
extern const QString Town; // the start of the banner's town-and-date line

// "http://" and the host with its ASCII letters lower-cased.
QString webAddress(const QString& host);
// "mailto:", the address with its ASCII letters lower-cased, "?subject=" and the subject with each
// blank written "%20" (nothing else is encoded).
QString mailAddress(const QString& mail, const QString& subject);
// The banner's line under the title: the town at the left and the date at the right end, padded
// with blanks to 77 characters.
QString townDateLine(const QString& town);

} // namespace maker
