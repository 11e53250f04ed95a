// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the settings at start-up and writing them at close: window bounds, the editor's font
// and background colour, word wrap and the documents folder, in section "Option" of Tarv.ini.
#include "platform/ini_file.h"
#include "settings/settings_path.h"
#include "settings/text_forms.h"
#include "window/main_window.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>

namespace {

const QString kSection = QStringLiteral("Option");
const QString kPosSize = QStringLiteral("PosSize");
const QString kFontEd = QStringLiteral("FontEd");
const QString kBackColor = QStringLiteral("BackColor");
const QString kWordWrap = QStringLiteral("WordWrap");
const QString kMyDir = QStringLiteral("MyDir");

constexpr settings::RectValue kDefaultBounds { 200, 200, 800, 600 };
constexpr platform::ColorValue kDefaultBackColor = 15790320;

// The stored bounds are the outer frame's, but a window is sized by its client area, and a
// desktop's window manager tells the frame's size only once the window is on screen. Until then
// the client takes the whole size; when the frame shows up this shrinks the client by it once,
// so that the frame has the stored size and a run does not grow the window by its frame.
class FrameSizeKeeper : public QObject
{
public:
    FrameSizeKeeper(QWidget* window, QSize frameSize, QSize clientSize)
        : QObject(window)
        , m_window(window)
        , m_frameSize(frameSize)
        , m_clientSize(clientSize)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
            break;
        default:
            return false;
        }
        // Once the user (or the window manager) sized the window otherwise, it is theirs.
        if (m_window->isMaximized() || m_window->isFullScreen()
            || m_window->size() != m_clientSize) {
            deleteLater();
            return false;
        }
        const QSize frame = m_window->frameGeometry().size() - m_window->size();
        if (frame.isNull())
            return false;
        m_window->resize(m_frameSize - frame);
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QSize m_frameSize;
    QSize m_clientSize;
};

// The window's outer frame: left, top, and right and bottom past the frame's last pixels.
settings::RectValue frameBounds(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    // 32-bit sides, as stored: a right edge past the largest number wraps around.
    const auto end = [](int from, int length) { return qint32(quint32(from) + quint32(length)); };
    return { frame.x(), frame.y(), end(frame.x(), frame.width()), end(frame.y(), frame.height()) };
}

void setFrameBounds(QWidget& window, const settings::RectValue& bounds)
{
    // The bounds may lie off the screen, but a window larger than the whole desktop (a
    // hand-edited "PosSize" of a billion pixels) would take more memory than there is to paint;
    // the desktop limits a window's size to the screens' size, as the other desktop does.
    const auto extent = [](qint32 from, qint32 to) {
        return int(qBound<qint64>(qint64(0), qint64(to) - from, qint64(QWIDGETSIZE_MAX)));
    };
    QSize frameSize(extent(bounds.left, bounds.right), extent(bounds.top, bounds.bottom));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frameSize = frameSize.boundedTo(screen->virtualSize());
    // Known where the window is already on screen; nothing before that.
    const QSize frame = window.frameGeometry().size() - window.size();
    // Positions are not checked against the screens, but a window's rectangle must stay within
    // the integers that its geometry arithmetic can hold: no screen reaches 2^24 pixels.
    constexpr qint32 kFarthest = 1 << 24;
    // move() places a window's frame; resize() sizes its client area.
    window.move(
        qBound(-kFarthest, bounds.left, kFarthest), qBound(-kFarthest, bounds.top, kFarthest));
    window.resize(frameSize - frame);
    if (frame.isNull())
        new FrameSizeKeeper(&window, frameSize, window.size());
}

std::unique_ptr<platform::IniFile> openSettingsFile()
{
    const SettingsFilePlace place = settingsFilePlace();
    return std::make_unique<platform::IniFile>(place.path, place.readFallback);
}

}

void TForm1::LoadOptions()
{
    IniFile = openSettingsFile();

    setFrameBounds(*this,
        settings::readRectText(
            IniFile->readString(kSection, kPosSize, settings::writeRectText(kDefaultBounds)),
            kDefaultBounds));

    const platform::FontValue font = REdit->fontValue();
    REdit->setFontValue(settings::readFontText(
        IniFile->readString(kSection, kFontEd, settings::writeFontText(font)), font));

    REdit->setBackgroundColor(settings::readColorText(
        IniFile->readString(kSection, kBackColor, settings::writeColorText(kDefaultBackColor)))
                                  .value_or(kDefaultBackColor));

    if (settings::readBoolText(
            IniFile->readString(kSection, kWordWrap, settings::writeBoolText(false))))
        N_WrapClick();

    MyDir = IniFile->readString(kSection, kMyDir, QStringLiteral("Temp"));
}

void TForm1::SaveOptions()
{
    if (!IniFile)
        IniFile = openSettingsFile();
    // The user's configuration folder may not exist yet; a folder that cannot be made shows
    // as the failure of the first write.
    QDir().mkpath(QFileInfo(IniFile->path()).absolutePath());

    if (!isMaximized())
        IniFile->writeString(kSection, kPosSize, settings::writeRectText(frameBounds(*this)));
    IniFile->writeString(kSection, kFontEd, settings::writeFontText(REdit->fontValue()));
    IniFile->writeString(kSection, kBackColor, settings::writeColorText(REdit->backgroundColor()));
    IniFile->writeString(kSection, kWordWrap, settings::writeBoolText(N_Wrap->isChecked()));
    IniFile->writeString(kSection, kMyDir, MyDir);
    IniFile.reset();
}
