// SPDX-License-Identifier: GPL-3.0-or-later
// The real dialogs of the seam, on Qt's own dialogs.
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <vector>

namespace platform {

namespace {

    class QtDialogs final : public Dialogs
    {
    public:
        MessageAnswer askYesNoCancel(
            QWidget* owner, const QString& caption, const QString& text) override
        {
            QMessageBox box(QMessageBox::Question, caption, text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
            // A file name is shown as it is, also one that looks like markup ("<b>x.txt").
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            switch (box.exec()) {
            case QMessageBox::Yes:
                return MessageAnswer::Yes;
            case QMessageBox::No:
                return MessageAnswer::No;
            default:
                return MessageAnswer::Cancel;
            }
        }

        MessageAnswer askYesNo(QWidget* owner, const QString& caption, const QString& text,
            MessageAnswer defaultAnswer) override
        {
            QMessageBox box(
                QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(
                defaultAnswer == MessageAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
        }

        void errorBox(QWidget* owner, const QString& caption, const QString& text) override
        {
            QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }

        std::optional<QString> openFileName(
            QWidget* owner, const FileDialogRequest& request) override
        {
            QFileDialog dialog(owner, QString(), request.initialFolder);
            showFilter(dialog, request.filter);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.selectFile(request.fileName);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return dialog.selectedFiles().constFirst();
        }

        std::optional<QString> saveFileName(
            QWidget* owner, const FileDialogRequest& request) override
        {
            QFileDialog dialog(owner, QString(), request.initialFolder);
            showFilter(dialog, request.filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            dialog.setDefaultSuffix(request.defaultExtension);
            dialog.selectFile(request.fileName);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return dialog.selectedFiles().constFirst();
        }

        bool print(QWidget* owner, QPrinter& printer) override
        {
            QPrintDialog dialog(&printer, owner);
            return dialog.exec() == QDialog::Accepted;
        }

        // The printer to print on, and its page: the page set-up dialog of this desktop has no
        // choice of printer.
        bool printerSetup(QWidget* owner, QPrinter& printer) override
        {
            QDialog dialog(owner);
            dialog.setObjectName(QStringLiteral("PrinterSetupD"));
            dialog.setWindowTitle(QStringLiteral("Настройка печати"));
            auto* layout = new QFormLayout(&dialog);
            auto* printers = new QComboBox(&dialog);
            printers->setObjectName(QStringLiteral("printers"));
            printers->addItems(QPrinterInfo::availablePrinterNames());
            const QString current = printer.printerName().isEmpty()
                ? QPrinterInfo::defaultPrinterName()
                : printer.printerName();
            printers->setCurrentText(current);
            layout->addRow(QStringLiteral("Принтер:"), printers);
            auto* page = new QPushButton(QStringLiteral("Параметры страницы..."), &dialog);
            layout->addRow(QString(), page);
            auto* buttons
                = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
            layout->addRow(buttons);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            const QPageLayout before = printer.pageLayout();
            QObject::connect(page, &QPushButton::clicked, &dialog, [&] {
                if (!printers->currentText().isEmpty())
                    printer.setPrinterName(printers->currentText());
                QPageSetupDialog setup(&printer, &dialog);
                setup.exec();
            });
            const QString name = printer.printerName();
            if (dialog.exec() != QDialog::Accepted) {
                printer.setPrinterName(name);
                printer.setPageLayout(before);
                return false;
            }
            if (!printers->currentText().isEmpty())
                printer.setPrinterName(printers->currentText());
            return true;
        }

        std::optional<FontChoice> chooseFont(QWidget* owner, const QFont& preset) override
        {
            // A stored face this desktop lacks is shown as the face the text is drawn in.
            QFont shown = preset;
            if (!QFontDatabase::hasFamily(preset.family()))
                shown.setFamily(QFontInfo(preset).family());
            // The dialog finds the style by its name, and faces name their styles differently
            // ("Book", "Regular", "Roman"): without the face's own name it would show another.
            for (const QString& style : QFontDatabase::styles(shown.family())) {
                // An oblique style is italic here too.
                const QFont candidate = QFontDatabase::font(shown.family(), style, 12);
                if (candidate.italic() == shown.italic() && candidate.bold() == shown.bold()) {
                    shown.setStyleName(style);
                    break;
                }
            }
            QFontDialog dialog(shown, owner);
            dialog.setOption(QFontDialog::DontUseNativeDialog);
            // No effects: the text's colour, underline and strike-out are not this dialog's. The
            // sample beside them took its height from theirs: it keeps that height.
            int effectsHeight = 0;
            for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
                if (box->findChild<QCheckBox*>()) {
                    effectsHeight = qMax(effectsHeight, box->sizeHint().height());
                    box->hide();
                }
            }
            for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
                if (!box->findChild<QCheckBox*>())
                    box->setMinimumHeight(effectsHeight);
            }
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            // The script list holds the writing systems in their order, "Any" first.
            const auto* scripts = dialog.findChild<QComboBox*>();
            const int script = scripts ? scripts->currentIndex() : 0;
            return FontChoice { dialog.selectedFont(),
                script > 0 && script < QFontDatabase::WritingSystemsCount
                    ? QFontDatabase::WritingSystem(script)
                    : QFontDatabase::Any };
        }

        std::optional<QColor> chooseColor(QWidget* owner, const QColor& preset) override
        {
            QColorDialog dialog(preset, owner);
            dialog.setOption(QColorDialog::DontUseNativeDialog);
            // Custom colours are kept for the run only when the use that defined them ends
            // with OK.
            std::vector<QColor> custom(static_cast<size_t>(QColorDialog::customCount()));
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                custom[size_t(i)] = QColorDialog::customColor(i);
            if (dialog.exec() != QDialog::Accepted) {
                for (int i = 0; i < QColorDialog::customCount(); ++i)
                    QColorDialog::setCustomColor(i, custom[size_t(i)]);
                return std::nullopt;
            }
            QColor chosen = dialog.selectedColor();
            chosen.setAlpha(255);
            return chosen;
        }

        std::optional<QString> chooseFolder(QWidget* owner, const QString& title) override
        {
            QFileDialog dialog(owner, QStringLiteral("Обзор папок"), QDir::homePath());
            dialog.setObjectName(QStringLiteral("FolderD"));
            dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setAccessibleDescription(title);
            showTitleAbove(dialog, title);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return dialog.selectedFiles().constFirst();
        }

        std::optional<qint64> askLineNumber(
            QWidget* owner, const QString& caption, qint64 lineCount, qint64 current) override
        {
            QDialog dialog(owner);
            dialog.setObjectName(QStringLiteral("GoToLineD"));
            dialog.setWindowTitle(caption);
            auto* form = new QFormLayout(&dialog);
            auto* count = new QLabel(QString::number(lineCount), &dialog);
            count->setObjectName(QStringLiteral("lineCount"));
            count->setTextFormat(Qt::PlainText);
            count->setAccessibleName(QStringLiteral("Всего строк"));
            form->addRow(QStringLiteral("Всего строк:"), count);
            auto* number = new QLineEdit(QString::number(current), &dialog);
            number->setObjectName(QStringLiteral("lineNumber"));
            number->setAccessibleName(QStringLiteral("Номер строки"));
            // Digits only; a number beyond the last line is taken, and goes to the last line.
            number->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,18}")), number));
            number->selectAll();
            auto* label = new QLabel(QStringLiteral("&Номер строки:"), &dialog);
            label->setBuddy(number);
            form->addRow(label, number);
            auto* buttons
                = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
            form->addRow(buttons);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            // OK only with a number in the field.
            QObject::connect(number, &QLineEdit::textChanged, buttons, [buttons](const QString& t) {
                buttons->button(QDialogButtonBox::Ok)->setEnabled(!t.isEmpty());
            });
            dialog.setFixedSize(dialog.sizeHint().expandedTo(QSize(260, 0)));
            if (dialog.exec() != QDialog::Accepted || number->text().isEmpty())
                return std::nullopt;
            return number->text().toLongLong();
        }

    private:
        // The filter's entries as their descriptions read, matching by the patterns Qt is given.
        static void showFilter(QFileDialog& dialog, const QString& filter)
        {
            dialog.setOption(QFileDialog::HideNameFilterDetails);
            dialog.setNameFilters(qtFilter(filter).split(QStringLiteral(";;")));
        }

        // The title of the folder dialog is a text of several lines above the folders, where
        // the window's caption could show only one.
        static void showTitleAbove(QFileDialog& dialog, const QString& title)
        {
            auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
            auto* label = new QLabel(title, &dialog);
            label->setObjectName(QStringLiteral("title"));
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            if (!grid) {
                dialog.setWindowTitle(QString(title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
                return;
            }
            // The dialog's own rows move one down to make room at the top.
            struct Cell {
                QLayoutItem* item;
                int row, column, rows, columns;
            };
            std::vector<Cell> cells;
            while (grid->count() > 0) {
                Cell cell {};
                grid->getItemPosition(0, &cell.row, &cell.column, &cell.rows, &cell.columns);
                cell.item = grid->takeAt(0);
                cells.push_back(cell);
            }
            grid->addWidget(label, 0, 0, 1, -1);
            for (const Cell& cell : cells)
                grid->addItem(cell.item, cell.row + 1, cell.column, cell.rows, cell.columns);
        }
    };

    Dialogs*& current()
    {
        static Dialogs* replacement = nullptr;
        return replacement;
    }

} // namespace

Dialogs& dialogs()
{
    static QtDialogs real;
    return current() ? *current() : real;
}

void setDialogs(Dialogs* replacement) { current() = replacement; }

QString qtFilter(const QString& filter)
{
    // Pairs of "description|pattern". Qt takes the patterns from the last parentheses of an
    // entry: each entry is the description, which already names the pattern as the user knows
    // it, and then the pattern as Qt matches it, in parentheses that the dialogs do not show
    // (QFileDialog::HideNameFilterDetails; the desktop's dialogs show the words before them).
    // "*.*" is every file on the desktop the filter comes from; here it would be only names
    // with a dot, so Qt is given "*".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        entries << parts[i] + QLatin1String(" (") + patterns.join(QLatin1Char(' '))
                + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString& path, const QString& extension)
{
    // A name with a dot anywhere has its extension already (a trailing dot asks for none).
    if (extension.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + extension;
}

} // namespace platform
