// SPDX-License-Identifier: GPL-3.0-or-later
// Spelling in the editing area, limited to the text on screen so that a large file scrolls and
// takes keys as fast as without it.
#include "window/spell_underline.h"

#include "editor/redit.h"
#include "platform/errors.h"
#include "platform/spelling.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace {

constexpr int kSuggestionCount = 5;
// After a key, the underline waits for typing to pause: a key is shown at once, as without it.
constexpr int kAfterEditMs = 150;

bool isWordCharacter(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isLetterOrNumber())
        return true;
    // An apostrophe between letters ("don't", "д’Артаньян").
    return (c == u'\'' || c == u'\u2019') && i > 0 && i + 1 < text.size()
        && text.at(i - 1).isLetter() && text.at(i + 1).isLetter();
}

// The word around a position of the block's text: its start and length; length 0 where none.
std::pair<qsizetype, qsizetype> wordAt(const QString& text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && isWordCharacter(text, start - 1))
        --start;
    qsizetype end = at;
    while (end < text.size() && isWordCharacter(text, end))
        ++end;
    return { start, end - start };
}

} // namespace

SpellUnderline::SpellUnderline(REdit& editor, QMenu& popup)
    : m_editor(editor)
    , m_popup(popup)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SpellUnderline::underlineVisible);
    // The view scrolled: by the scroll bar, the wheel or a key that moved the caret (which sets
    // the scroll bar without its signal).
    connect(&m_editor, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        if (dy != 0)
            scheduleUnderline(0);
    });
    connect(m_editor.verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this] { scheduleUnderline(0); });
    connect(m_editor.horizontalScrollBar(), &QScrollBar::valueChanged, this,
        [this] { scheduleUnderline(0); });
    // Text below the screen (a large file's later parts coming in) is not looked at; a change
    // above it moves the underlines with their words.
    connect(m_editor.document(), &QTextDocument::contentsChange, this, [this](int position) {
        if (position <= m_lastVisible)
            scheduleUnderline(kAfterEditMs);
    });
    // Before the menu shows, where it was asked for: a click's point, or the caret for the key.
    m_editor.viewport()->installEventFilter(this);
    m_editor.installEventFilter(this);
    connect(&m_popup, &QMenu::aboutToShow, this, &SpellUnderline::addSuggestions);
}

SpellUnderline::~SpellUnderline() = default;

void SpellUnderline::setEnabled(bool on)
{
    if (on && !m_checker)
        m_checker = std::make_unique<platform::SpellChecker>();
    m_on = on;
    if (on) {
        underlineVisible();
    } else {
        m_timer->stop();
        m_editor.setExtraSelections({});
    }
}

bool SpellUnderline::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (menuEvent->reason() == QContextMenuEvent::Keyboard)
            m_menuPoint = m_editor.cursorRect().center();
        else if (watched == m_editor.viewport())
            m_menuPoint = menuEvent->pos();
        else
            m_menuPoint = m_editor.viewport()->mapFrom(&m_editor, menuEvent->pos());
    } else if (event->type() == QEvent::Resize && watched == m_editor.viewport()) {
        scheduleUnderline(0);
    }
    return false;
}

void SpellUnderline::scheduleUnderline(int delay)
{
    if (!isEnabled())
        return;
    // A scroll shows its underline with the text; typing restarts the wait.
    if (delay == 0 || !m_timer->isActive() || m_timer->interval() != 0)
        m_timer->start(delay);
}

void SpellUnderline::underlineVisible()
{
    if (!isEnabled())
        return;
    const QRect area = m_editor.viewport()->rect();
    const int first = m_editor.cursorForPosition(area.topLeft()).position();
    const int last = m_editor.cursorForPosition(area.bottomRight()).position();
    m_lastVisible = last;
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    underline.setUnderlineColor(Qt::red);
    QList<QTextEdit::ExtraSelection> selections;
    const QTextDocument& document = *m_editor.document();
    for (QTextBlock block = document.findBlock(first); block.isValid() && block.position() <= last;
         block = block.next()) {
        // A block of a packed text holds many lines: only its part on screen is read.
        const int from = qMax(first - block.position(), 0);
        const int to = qMin(last - block.position() + 1, block.length() - 1);
        if (from >= to)
            continue;
        const QString text = block.text();
        qsizetype i = wordAt(text, from).first;
        while (i < to) {
            if (!isWordCharacter(text, i)) {
                ++i;
                continue;
            }
            const auto [start, length] = wordAt(text, i);
            if (!m_checker->isCorrect(QStringView(text).mid(start, length))) {
                QTextCursor word(block);
                word.setPosition(block.position() + int(start));
                word.setPosition(block.position() + int(start + length), QTextCursor::KeepAnchor);
                selections.append({ word, underline });
            }
            i = start + length;
        }
    }
    m_editor.setExtraSelections(selections);
}

void SpellUnderline::removeSuggestions()
{
    for (QAction* action : std::as_const(m_added)) {
        m_popup.removeAction(action);
        action->deleteLater();
    }
    m_added.clear();
}

void SpellUnderline::addSuggestions()
{
    // The items of the last time go only now: a chosen one acts after the menu has closed.
    removeSuggestions();
    if (!isEnabled())
        return;
    const QTextCursor at = m_editor.cursorForPosition(m_menuPoint);
    const QTextBlock block = at.block();
    const QString text = block.text();
    const qsizetype inBlock = at.position() - block.position();
    auto [start, length] = wordAt(text, inBlock);
    if (length == 0 && inBlock > 0)
        std::tie(start, length) = wordAt(text, inBlock - 1);
    const QString word = text.mid(start, length);
    if (length == 0 || m_checker->isCorrect(word))
        return;
    QAction* before = m_popup.actions().value(0);
    const int wordStart = block.position() + int(start);
    const int wordEnd = wordStart + int(length);
    auto add = [&](const QString& title, const std::function<void()>& act) {
        auto* action = new QAction(title, &m_popup);
        m_popup.insertAction(before, action);
        m_added << action;
        connect(action, &QAction::triggered, this, [act] { platform::runHandler(act); });
        return action;
    };
    for (const QString& suggestion : m_checker->suggestions(word, kSuggestionCount)) {
        add(suggestion, [this, wordStart, wordEnd, suggestion] {
            QTextCursor cursor = m_editor.textCursor();
            cursor.setPosition(wordStart);
            cursor.setPosition(wordEnd, QTextCursor::KeepAnchor);
            m_editor.setTextCursor(cursor);
            m_editor.replaceSelection(suggestion);
        })->setObjectName(QStringLiteral("SpellingSuggestion"));
    }
    add(QStringLiteral("Добавить в словарь"), [this, word] {
        // Known from now on even when the list cannot be written; the error tells why it is not
        // kept.
        struct Refresh {
            SpellUnderline* self;
            ~Refresh() { self->underlineVisible(); }
        } refresh { this };
        m_checker->addToPersonal(word);
    })->setObjectName(QStringLiteral("SpellingAddWord"));
    QAction* separator = m_popup.insertSeparator(before);
    m_added << separator;
}
