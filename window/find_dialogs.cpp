// The find and replace dialogs and the editor's search service.
#include "window/find_dialogs.h"

#include "platform/errors.h"

#include "editor/redit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Buttons never take Enter for themselves when focused (auto-default off), so Enter reaches only
// the dialog's one default button; the accessible name repeats the visible text.
QPushButton* makeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    return button;
}

// The object name lets tests and code find the box; the accessible name repeats the visible text.
QCheckBox* makeCheckBox(const QString& text, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(text);
    return box;
}

// A text field with its label in front; the label names the field for a screen reader too.
QLineEdit* makeField(const QString& label, const char* name, QGridLayout* grid, int row)
{
    auto* field = new QLineEdit;
    field->setObjectName(QLatin1String(name));
    // The field refuses typing beyond kMaxText (255) characters, matching what setFindText and
    // setReplacementText cut pasted text to.
    field->setMaxLength(SearchDialog::kMaxText);
    // The accessible name is the label without its last character, the colon: "Что:" becomes
    // "Что".
    field->setAccessibleName(label.chopped(1));
    // Wide enough for about 30 average characters of the field's font.
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 30);
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row, 1);
    return field;
}

// A search through more text than this takes long enough to show a busy cursor.
constexpr int kBusyFrom = 2'000'000;

// Shows the wait cursor for its lifetime when constructed with true; the destructor restores it
// even when the search throws, and copying is deleted so the cursor is restored exactly once.
class BusyCursor
{
public:
    explicit BusyCursor(bool on)
        : m_on(on)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_on;
};

} // namespace

// Modeless, so the user can keep editing with the dialog open. The shared widgets are made here;
// each subclass makes m_what and lays everything out.
SearchDialog::SearchDialog(QWidget* parent)
    : QDialog(parent)
{
    setModal(false);
    m_wholeWord = makeCheckBox(QStringLiteral("Только слово целиком"), "WholeWord", this);
    m_matchCase = makeCheckBox(QStringLiteral("С учетом регистра"), "MatchCase", this);
    m_findNext = makeButton(QStringLiteral("Найти далее"), "FindNext", this);
    // Enter in the dialog is Find Next.
    m_findNext->setDefault(true);
    m_cancel = makeButton(QStringLiteral("Отмена"), "Cancel", this);
    connect(m_findNext, &QPushButton::clicked, this, &SearchDialog::findNextClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString SearchDialog::findText() const { return m_what->text(); }

void SearchDialog::setFindText(const QString& text) { m_what->setText(text.left(kMaxText)); }

textsearch::SearchOptions SearchDialog::options() const
{
    // The base direction is downward; ReplaceDialog keeps it and FindDialog replaces it with its
    // radio buttons.
    return { m_matchCase->isChecked(), m_wholeWord->isChecked(), true };
}

void SearchDialog::showDialog()
{
    // For a dialog already open, raise and activateWindow bring it back to the front. selectAll
    // lets new typing replace the old search text.
    show();
    raise();
    activateWindow();
    m_what->setFocus();
    m_what->selectAll();
}

// Virtual, so ReplaceDialog can make its own buttons follow Find Next.
void SearchDialog::updateButtons() { m_findNext->setEnabled(!m_what->text().isEmpty()); }

FindDialog::FindDialog(QWidget* parent)
    : SearchDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Найти"));
    auto* fields = new QGridLayout;
    m_what = makeField(QStringLiteral("Что:"), "FindWhat", fields, 0);

    auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
    direction->setAccessibleName(direction->title());
    m_up = new QRadioButton(QStringLiteral("Вверх"), direction);
    m_up->setObjectName(QStringLiteral("Up"));
    m_up->setAccessibleName(m_up->text());
    m_down = new QRadioButton(QStringLiteral("Вниз"), direction);
    m_down->setObjectName(QStringLiteral("Down"));
    m_down->setAccessibleName(m_down->text());
    // Downward is the default direction.
    m_down->setChecked(true);
    auto* directions = new QHBoxLayout(direction);
    directions->addWidget(m_up);
    directions->addWidget(m_down);

    auto* optionBoxes = new QVBoxLayout;
    optionBoxes->addStretch();
    optionBoxes->addWidget(m_wholeWord);
    optionBoxes->addWidget(m_matchCase);
    auto* options = new QHBoxLayout;
    options->addLayout(optionBoxes);
    options->addWidget(direction);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_what, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    // Called here, not in the base constructor, because m_what exists only now. The empty start
    // emits no textChanged, so Find Next begins disabled.
    updateButtons();
}

textsearch::SearchOptions FindDialog::options() const
{
    textsearch::SearchOptions options = SearchDialog::options();
    options.down = m_down->isChecked();
    return options;
}

ReplaceDialog::ReplaceDialog(QWidget* parent)
    : SearchDialog(parent)
{
    setObjectName(QStringLiteral("ReplaceDialog"));
    setWindowTitle(QStringLiteral("Заменить"));
    auto* fields = new QGridLayout;
    m_what = makeField(QStringLiteral("Что:"), "FindWhat", fields, 0);
    m_with = makeField(QStringLiteral("Чем:"), "ReplaceWith", fields, 1);
    m_replace = makeButton(QStringLiteral("Заменить"), "Replace", this);
    m_replaceAll = makeButton(QStringLiteral("Заменить все"), "ReplaceAll", this);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addStretch();
    left->addWidget(m_wholeWord);
    left->addWidget(m_matchCase);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    buttons->addWidget(m_replace);
    buttons->addWidget(m_replaceAll);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_replace, &QPushButton::clicked, this, &ReplaceDialog::replaceClicked);
    connect(m_replaceAll, &QPushButton::clicked, this, &ReplaceDialog::replaceAllClicked);
    connect(m_what, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    // Runs the ReplaceDialog override, disabling all three searching buttons while the text is
    // empty.
    updateButtons();
}

QString ReplaceDialog::replacementText() const { return m_with->text(); }

void ReplaceDialog::setReplacementText(const QString& text)
{
    m_with->setText(text.left(kMaxText));
}

textsearch::SearchOptions ReplaceDialog::options() const
{
    return SearchDialog::options(); // always downward
}

void ReplaceDialog::updateButtons()
{
    SearchDialog::updateButtons();
    // Replace and Replace All are enabled exactly when Find Next is.
    m_replace->setEnabled(m_findNext->isEnabled());
    m_replaceAll->setEnabled(m_findNext->isEnabled());
}

// As the editor's child, the service is deleted with the editor.
SearchDialogs::SearchDialogs(REdit& edit)
    : QObject(&edit)
    , m_edit(edit)
{
    setObjectName(QStringLiteral("SearchDialogs"));
}

void SearchDialogs::openFind(const QString& text)
{
    if (!m_find) {
        // Parented to the editor's window, so it stays over that window. The other dialog's text
        // is carried over only at this first creation.
        m_find = new FindDialog(m_edit.window());
        if (m_replace)
            m_find->setFindText(m_replace->findText());
        // A search that runs out of memory ends in the error box, as a command does.
        connect(m_find, &SearchDialog::findNextClicked, this,
            [this] { platform::runHandler([this] { search(*m_find, true); }); });
        // Placed only once; later openings keep wherever the user moved it.
        placeFirst(*m_find);
    }
    if (!text.isEmpty())
        m_find->setFindText(text);
    m_find->showDialog();
    // After showDialog, because moveOff leaves a hidden dialog where it is.
    moveOffSelection(*m_find);
}

void SearchDialogs::openReplace(const QString& text, const QString& replacement)
{
    if (!m_replace) {
        m_replace = new ReplaceDialog(m_edit.window());
        if (m_find)
            m_replace->setFindText(m_find->findText());
        connect(m_replace, &SearchDialog::findNextClicked, this,
            [this] { platform::runHandler([this] { search(*m_replace, true); }); });
        connect(m_replace, &ReplaceDialog::replaceClicked, this,
            [this] { platform::runHandler([this] { replace(); }); });
        connect(m_replace, &ReplaceDialog::replaceAllClicked, this,
            [this] { platform::runHandler([this] { replaceAll(); }); });
        placeFirst(*m_replace);
    }
    if (!text.isEmpty())
        m_replace->setFindText(text);
    if (!replacement.isEmpty())
        m_replace->setReplacementText(replacement);
    m_replace->showDialog();
    moveOffSelection(*m_replace);
}

void SearchDialogs::findNext()
{
    // m_last is null before the first search, and also after its dialog is destroyed. Find next
    // never moves the dialog.
    if (m_last && !m_last->findText().isEmpty())
        search(*m_last, false);
}

bool SearchDialogs::search(SearchDialog& dialog, bool moveDialog)
{
    const QString what = dialog.findText();
    if (what.isEmpty())
        return false;
    // A file still loading is completed first, so the search sees the whole text.
    m_edit.finishLoading();
    // Set before searching, so a failed search is still the one find next repeats.
    m_last = &dialog;
    Q_EMIT searched();
    const textsearch::SearchOptions options = dialog.options();
    const QTextCursor selection = m_edit.textCursor();
    textsearch::TextMatch match;
    {
        // The busy cursor is shown above 2,000,000 characters. It is restored when this block
        // ends, before any not-found message.
        const BusyCursor busy(m_edit.document()->characterCount() > kBusyFrom);
        // Downward starts at the selection's end, upward at its start, so a match already selected
        // is not found again.
        match = textsearch::findText(*m_edit.document(), what,
            options.down ? selection.selectionEnd() : selection.selectionStart(), options);
    }
    if (!match.found()) {
        Q_EMIT m_edit.textNotFound(what);
        return false;
    }
    select(match);
    if (moveDialog)
        moveOff(dialog, match);
    return true;
}

void SearchDialogs::replace()
{
    // The search starts after the selection: an occurrence already selected is skipped.
    if (!search(*m_replace, true))
        return;
    // The match just selected is what gets replaced.
    m_edit.replaceSelection(replacement());
    Q_EMIT selectionMoved();
}

void SearchDialogs::replaceAll()
{
    // Like search, but for every occurrence from the selection's end onward.
    const QString what = m_replace->findText();
    if (what.isEmpty())
        return;
    m_edit.finishLoading();
    m_last = m_replace;
    Q_EMIT searched();
    textsearch::ReplaceAllResult result;
    {
        // Replacing costs more than finding, so the busy cursor is shown from a quarter of the
        // threshold: 500,000 characters.
        const BusyCursor busy(m_edit.document()->characterCount() > kBusyFrom / 4);
        result = textsearch::replaceAll(*m_edit.document(), what, replacement(),
            m_edit.textCursor().selectionEnd(), m_replace->options());
    }
    if (result.count == 0) {
        Q_EMIT m_edit.textNotFound(what);
        return;
    }
    QTextCursor caret = m_edit.textCursor();
    // The caret goes after the last replacement; one at position 40, 5 characters long, puts it at
    // 45.
    caret.setPosition(result.last.position + result.last.length);
    m_edit.setTextCursor(caret);
    m_edit.ensureCursorVisible();
    // The dialog moves off the last replacement, where the caret now is.
    moveOff(*m_replace, result.last);
    Q_EMIT selectionMoved();
}

QString SearchDialogs::replacement() const
{
    // A pasted replacement may hold another program's line breaks: each becomes one line break.
    QString text = m_replace->replacementText();
    // "\r\n" must go first; replacing lone '\r' first would turn "a\r\nb" into "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void SearchDialogs::select(const textsearch::TextMatch& match)
{
    QTextCursor cursor = m_edit.textCursor();
    // The anchor goes at the match start and the caret at its end, giving a selection that ends
    // with the caret.
    cursor.setPosition(match.position);
    cursor.setPosition(match.position + match.length, QTextCursor::KeepAnchor);
    m_edit.setTextCursor(cursor);
    m_edit.ensureCursorVisible();
    Q_EMIT selectionMoved();
}

void SearchDialogs::moveOff(QWidget& dialog, const textsearch::TextMatch& match) const
{
    // A hidden dialog has no frame on screen to move.
    if (!dialog.isVisible())
        return;
    QTextCursor cursor(m_edit.document());
    cursor.setPosition(match.position);
    QRect text = m_edit.cursorRect(cursor);
    cursor.setPosition(match.position + match.length);
    // The union of the caret rectangles at the start and end covers every line of a multi-line
    // match. It is clipped to the visible part, then mapped to screen coordinates so it can be
    // compared with the dialog's frame.
    text = text.united(m_edit.cursorRect(cursor)).intersected(m_edit.viewport()->rect());
    text.moveTopLeft(m_edit.viewport()->mapToGlobal(text.topLeft()));
    const QRect frame = dialog.frameGeometry();
    if (!frame.intersects(text))
        return;
    // The dialog goes to the side of the match with more room on the screen.
    const QRect screen = dialog.screen()->availableGeometry();
    constexpr int kGap = 8;
    // Example: a screen from 0 to 1079 and text from 700 to 720 leave 700 above and 359 below, so
    // the dialog goes above, its top at 700 - 8 - height.
    const bool above = text.top() - screen.top() > screen.bottom() - text.bottom();
    const int top = above ? text.top() - kGap - frame.height() : text.bottom() + 1 + kGap;
    // qBound keeps the dialog's whole height on the screen.
    dialog.move(frame.left(), qBound(screen.top(), top, screen.bottom() + 1 - frame.height()));
}

void SearchDialogs::moveOffSelection(QWidget& dialog) const
{
    // The text the dialog was opened with stays in sight.
    const QTextCursor selection = m_edit.textCursor();
    // With no selection there is nothing to keep in sight.
    if (selection.hasSelection())
        moveOff(dialog,
            { selection.selectionStart(), selection.selectionEnd() - selection.selectionStart() });
}

void SearchDialogs::placeFirst(QWidget& dialog) const
{
    // First shown at the top right of the editing area, where it covers the least of the
    // text's beginnings; afterwards it stays where the user leaves it.
    dialog.adjustSize();
    const QWidget* area = m_edit.viewport();
    const QPoint topRight = area->mapToGlobal(QPoint(area->width(), 0));
    const QRect screen = m_edit.screen()->availableGeometry();
    constexpr int kInset = 16;
    // Example: a viewport whose right edge is at screen x 800 and a dialog 400 wide give left 800
    // - 16 - 400 = 384. qMax keeps the dialog from starting beyond the screen's left or top edge.
    const int left = qMax(screen.left(), topRight.x() - kInset - dialog.width());
    dialog.move(left, qMax(screen.top(), topRight.y() + kInset));
}
