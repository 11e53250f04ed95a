// SPDX-License-Identifier: GPL-3.0-or-later
// The find and replace dialogs, small modeless windows beside the main window with the texts of
// the classic Russian dialogs, and SearchDialogs, the search service they give the editor: the
// two dialogs, kept for the whole run, and the last search that find next repeats.
#pragma once

#include "document/text_search.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class REdit;

// What both dialogs share: the search text, the two options, Find Next and Cancel.
class SearchDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxText = 255; // longer search and replacement texts are cut

    QString findText() const;
    void setFindText(const QString& text);
    virtual textsearch::SearchOptions options() const;
    // Shows the dialog, or brings it to the front, the focus in the search text, all selected.
    void showDialog();

Q_SIGNALS:
    void findNextClicked();

protected:
    explicit SearchDialog(QWidget* parent);
    // The buttons that search are of no use while the search text is empty.
    virtual void updateButtons();

    QLineEdit* m_what = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_cancel = nullptr;
};

// "Найти": the search text, whole words, match case, the direction up or down.
class FindDialog final : public SearchDialog
{
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent);
    textsearch::SearchOptions options() const override;

private:
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
};

// "Заменить": the search and replacement texts, whole words, match case; always downward.
class ReplaceDialog final : public SearchDialog
{
    Q_OBJECT
public:
    explicit ReplaceDialog(QWidget* parent);
    QString replacementText() const;
    void setReplacementText(const QString& text);
    textsearch::SearchOptions options() const override;

Q_SIGNALS:
    void replaceClicked();
    void replaceAllClicked();

private:
    void updateButtons() override;

    QLineEdit* m_with = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
};

// The editor's search service: a child of the editor, made on first use and kept for the run.
class SearchDialogs : public QObject
{
    Q_OBJECT
public:
    explicit SearchDialogs(REdit& edit);

    // Opens the find dialog; a non-empty text becomes its search text. The dialog made for the
    // first time after the replace dialog starts with that dialog's search text.
    void openFind(const QString& text);
    // As openFind; a non-empty replacement becomes the replacement text, an empty one leaves it.
    void openReplace(const QString& text, const QString& replacement);
    // Repeats the last search with its dialog's current text and options; nothing at all before
    // a search with a non-empty text was made.
    void findNext();

    FindDialog* findDialog() const { return m_find; }
    ReplaceDialog* replaceDialog() const { return m_replace; }

Q_SIGNALS:
    // A search with a non-empty text was made.
    void searched();
    // A search or replacement moved the caret.
    void selectionMoved();

private:
    // One search with the dialog's text and options from the selection; a failure raises the
    // editor's text-not-found event and changes nothing else.
    bool search(SearchDialog& dialog, bool moveDialog);
    void replace();
    void replaceAll();
    // Makes the match the selection, the caret at its end, and scrolls it into view.
    void select(const textsearch::TextMatch& match);
    // Where the dialog covers the text at `match`, it moves up or down, keeping its left edge.
    void moveOff(QWidget& dialog, const textsearch::TextMatch& match) const;
    void moveOffSelection(QWidget& dialog) const;
    void placeFirst(QWidget& dialog) const;
    QString replacement() const;

    REdit& m_edit;
    QPointer<FindDialog> m_find;
    QPointer<ReplaceDialog> m_replace;
    QPointer<SearchDialog> m_last; // the dialog whose text the last search used
};
