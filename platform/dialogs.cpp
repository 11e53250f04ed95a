// The real dialogs of the seam, on Qt's own dialogs.
#include "platform/dialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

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

        void errorBox(QWidget* owner, const QString& caption, const QString& text) override
        {
            QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }

        std::optional<QString> openFileName(
            QWidget* owner, const FileDialogRequest& request) override
        {
            QFileDialog dialog(owner, QString(), request.initialFolder, qtFilter(request.filter));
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
            QFileDialog dialog(owner, QString(), request.initialFolder, qtFilter(request.filter));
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

        std::optional<QFont> chooseFont(QWidget* owner, const QFont& preset) override
        {
            bool ok = false;
            const QFont font = QFontDialog::getFont(&ok, preset, owner);
            return ok ? std::optional<QFont>(font) : std::nullopt;
        }

        std::optional<QColor> chooseColor(QWidget* owner, const QColor& preset) override
        {
            const QColor color = QColorDialog::getColor(preset, owner);
            return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
        }

        std::optional<QString> chooseFolder(QWidget* owner, const QString& title) override
        {
            const QString folder = QFileDialog::getExistingDirectory(owner, title);
            return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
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
    // Pairs of "description|pattern"; Qt shows the description, which already names the pattern.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i];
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
