// SPDX-License-Identifier: MIT
#include "qtdialogs.h"

#include "centring.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// A save dialog that, like the open dialog, refuses a folder that does not exist. The
// filter entry chooses which files are listed, never the name: Qt's save dialog would give
// the typed name the filter's extension ("notes.txt" becoming "notes.*" under "*.*").
class FileDialog : public Centred<QFileDialog>
{
public:
    FileDialog(bool pathMustExist)
        : m_pathMustExist(pathMustExist)
    {
    }

    // Call once the widgets exist (after DontUseNativeDialog).
    void watchFolderWhileShown()
    {
        m_model = findChild<QFileSystemModel *>();
        if (m_model == nullptr)
            return;
        m_model->setOption(QFileSystemModel::DontWatchForChanges);
        connect(&m_folderWatch,
                &QFileSystemWatcher::directoryChanged,
                this,
                [this](const QString &folder) {
                    if (folder == m_model->rootPath())
                        listFolderAgain();
                });
        connect(m_model, &QFileSystemModel::rootPathChanged, this, [this] {
            if (isVisible())
                watchFolder();
        });
    }

    // Call once the widgets exist (after DontUseNativeDialog).
    void keepNameAcrossFilters()
    {
        m_name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *types = findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        if (m_name == nullptr || types == nullptr)
            return;
        // The entry changes before Qt renames, the filter is reported after it.
        connect(
            types, &QComboBox::currentIndexChanged, this, [this] { m_typedName = m_name->text(); });
        connect(this, &QFileDialog::filterSelected, this, [this] { restoreName(); });
    }

    void selectNameFilterKeepingName(const QString &filter)
    {
        if (m_name)
            m_typedName = m_name->text();
        selectNameFilter(filter);
        restoreName();
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (m_pathMustExist && !files.isEmpty()) {
            const QFileInfo info(files.first());
            if (!info.isDir() && !info.absoluteDir().exists()) {
                QMessageBox::warning(this,
                                     windowTitle(),
                                     QStringLiteral("The path does not exist.\n"
                                                    "Check the path and try again."));
                return;
            }
        }
        // Accepted with Enter while the file name's completion list shows, that list would
        // outlive the dialog and swallow the next key typed into the editor.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QFileDialog::accept();
    }

    // The dialog watches its folder itself, while shown, and nothing while closed: Qt's
    // folder model would go on listing the last folder, and looking up each file's type,
    // whenever that folder changed. Qt's own watch is off for good, since the model skips
    // it when a listing of the folder is still queued (shown again soon after a close, or
    // while a slow folder is listed) and then never watches that folder again.
    void setVisible(bool visible) override
    {
        if (visible) {
            watchFolder();
            listFolderAgain(); // what changed while closed
        }
        Centred<QFileDialog>::setVisible(visible);
        if (!visible)
            unwatchFolder();
    }

private:
    void unwatchFolder()
    {
        const QStringList watched = m_folderWatch.directories();
        if (!watched.isEmpty())
            m_folderWatch.removePaths(watched);
    }

    void watchFolder()
    {
        unwatchFolder();
        const QString folder = m_model ? m_model->rootPath() : QString();
        if (!folder.isEmpty() && folder != QLatin1String(".") && QFileInfo(folder).isDir())
            m_folderWatch.addPath(folder);
    }

    // The model lists a folder when it becomes the root, and only then. The round trip
    // through the computer's root ends where it began, so nobody is told; the model lists
    // the folder again and brings what changed.
    void listFolderAgain()
    {
        const QString folder = m_model ? m_model->rootPath() : QString();
        if (folder.isEmpty() || folder == QLatin1String(".") || !QFileInfo(folder).isDir())
            return;
        const QSignalBlocker quiet(m_model);
        m_model->setRootPath(QString());
        m_model->setRootPath(folder);
    }

    void restoreName()
    {
        if (m_name && m_name->text() != m_typedName)
            m_name->setText(m_typedName);
    }

    bool m_pathMustExist;
    QLineEdit *m_name = nullptr;
    QString m_typedName;
    QFileSystemModel *m_model = nullptr;
    QFileSystemWatcher m_folderWatch;
};

// "*.*" means every file, names without a dot included, as users of the filter expect.
void widenAllFilesPattern(QFileDialog &dialog, const QString &nameFilter)
{
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (model && nameFilter.contains(QLatin1String("(*.*)")))
        model->setNameFilters({QStringLiteral("*")});
}

// Enter that reaches the embedded font chooser (from its size list or size box, its
// check boxes) would end there, at the chooser's hidden buttons: it answers the dialog.
class EnterAccepts : public QObject
{
public:
    EnterAccepts(QDialog &dialog, QObject *parent)
        : QObject(parent)
        , m_dialog(dialog)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        m_dialog.accept();
        return true;
    }

private:
    QDialog &m_dialog;
};

// Keeps the chosen style when another family is chosen. Qt's chooser finds the style in
// the new family by name only ("Regular" is "Book" in some families), falls back to the
// family's first style, and from then on takes that fallback for the chosen one.
class StyleKeeper : public QObject
{
public:
    StyleKeeper(QFontDialog &chooser, const QFont &seed)
        : QObject(&chooser)
        , m_chosen{seed.styleName(), seed.weight(), seed.style() != QFont::StyleNormal}
    {
        // The family, style and size lists, in the order the chooser makes them.
        const QList<QListView *> lists =
            chooser.findChildren<QListView *>(QString(), Qt::FindDirectChildrenOnly);
        if (lists.size() != 3)
            return;
        m_families = lists[0];
        m_styles = lists[1];
        m_family = currentText(m_families);
        selectChosenStyle();
        connect(m_families->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            m_family = currentText(m_families);
            selectChosenStyle();
        });
        connect(m_styles->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            // Not while the chooser fills the list for a new family, nor for our own choice.
            if (!m_selecting && currentText(m_families) == m_family)
                m_chosen = styleOf(m_family, currentText(m_styles));
        });
    }

private:
    struct Style
    {
        QString name;
        int weight;
        bool slanted; // italic and oblique alike
    };

    static QString currentText(const QListView *list)
    {
        return list->currentIndex().data().toString();
    }

    static Style styleOf(const QString &family, const QString &name)
    {
        const QFont font = QFontDatabase::font(family, name, 12);
        return {name, font.weight(), font.style() != QFont::StyleNormal};
    }

    // The style of that name, else the nearest: the same slant, then the nearest weight.
    void selectChosenStyle()
    {
        QAbstractItemModel *model = m_styles->model();
        int best = -1;
        int bestScore = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString name = model->index(row, 0).data().toString();
            const Style style = styleOf(m_family, name);
            const int score = name == m_chosen.name
                                  ? -1
                                  : (style.slanted == m_chosen.slanted ? 0 : 10000) +
                                        std::abs(style.weight - m_chosen.weight);
            if (best < 0 || score < bestScore) {
                best = row;
                bestScore = score;
            }
        }
        if (best < 0 || m_styles->currentIndex().row() == best)
            return;
        m_selecting = true;
        m_styles->setCurrentIndex(model->index(best, 0));
        m_selecting = false;
    }

    Style m_chosen;
    QListView *m_families = nullptr;
    QListView *m_styles = nullptr;
    QString m_family;
    bool m_selecting = false;
};

QMessageBox::StandardButton standardButton(TModalResult result)
{
    switch (result) {
    case TModalResult::Ok:
        return QMessageBox::Ok;
    case TModalResult::Cancel:
        return QMessageBox::Cancel;
    case TModalResult::Yes:
        return QMessageBox::Yes;
    case TModalResult::No:
        return QMessageBox::No;
    case TModalResult::None:
        break;
    }
    return QMessageBox::NoButton;
}

TModalResult modalResult(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return TModalResult::Ok;
    case QMessageBox::Cancel:
        return TModalResult::Cancel;
    case QMessageBox::Yes:
        return TModalResult::Yes;
    case QMessageBox::No:
        return TModalResult::No;
    default:
        return TModalResult::None;
    }
}

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QMessageBox::Warning;
    case TMsgDlgType::Error:
        return QMessageBox::Critical;
    case TMsgDlgType::Information:
        return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct NamedColor
{
    const char *name;
    QColor color;
};

// The sixteen colours a font's colour is chosen from.
const NamedColor fontColors[] = {
    {"Black", QColor(0, 0, 0)},
    {"Maroon", QColor(128, 0, 0)},
    {"Green", QColor(0, 128, 0)},
    {"Olive", QColor(128, 128, 0)},
    {"Navy", QColor(0, 0, 128)},
    {"Purple", QColor(128, 0, 128)},
    {"Teal", QColor(0, 128, 128)},
    {"Gray", QColor(128, 128, 128)},
    {"Silver", QColor(192, 192, 192)},
    {"Red", QColor(255, 0, 0)},
    {"Lime", QColor(0, 255, 0)},
    {"Yellow", QColor(255, 255, 0)},
    {"Blue", QColor(0, 0, 255)},
    {"Fuchsia", QColor(255, 0, 255)},
    {"Aqua", QColor(0, 255, 255)},
    {"White", QColor(255, 255, 255)},
};

} // namespace

QStringList NameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts[i];
        const QString &pattern = parts[i + 1];
        result << (description.contains(pattern)
                       ? description
                       : description + QLatin1String(" (") + pattern + u')');
    }
    return result;
}

QtDialogs::QtDialogs() = default;
QtDialogs::~QtDialogs() = default;

QFileDialog &QtDialogs::fileDialogFor(const TFileDialog &dialog)
{
    auto &slot = m_fileDialogs[&dialog];
    if (slot)
        return *slot;
    const TFileDialog::Options options = dialog.options();
    auto created = std::make_unique<FileDialog>(options.pathMustExist);
    created->setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.kind() == TFileDialog::Kind::Open) {
        created->setAcceptMode(QFileDialog::AcceptOpen);
        created->setFileMode(options.fileMustExist ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    } else {
        created->setAcceptMode(QFileDialog::AcceptSave);
        created->setFileMode(QFileDialog::AnyFile);
        created->setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    }
    created->setNameFilters(NameFilters(dialog.filter()));
    FileDialog *raw = created.get();
    QObject::connect(raw, &QFileDialog::filterSelected, raw, [raw](const QString &nameFilter) {
        widenAllFilesPattern(*raw, nameFilter);
    });
    created->keepNameAcrossFilters();
    created->watchFolderWhileShown();
    slot = std::move(created);
    return *slot;
}

bool QtDialogs::ExecuteFileDialog(TFileDialog &dialog)
{
    auto &qt = static_cast<FileDialog &>(fileDialogFor(dialog)); // the only kind made
    const QStringList filters = qt.nameFilters();
    const int index = dialog.FilterIndex() - 1;
    if (index >= 0 && index < filters.size()) {
        qt.selectNameFilterKeepingName(filters[index]);
        widenAllFilesPattern(qt, filters[index]);
    }
    if (!dialog.FileName().empty())
        qt.selectFile(QFile::decodeName(QByteArray::fromStdString(dialog.FileName())));
    if (qt.exec() != QDialog::Accepted || qt.selectedFiles().isEmpty())
        return false;
    dialog.SetFileName(QFile::encodeName(qt.selectedFiles().first()).toStdString());
    dialog.SetFilterIndex(int(filters.indexOf(qt.selectedNameFilter())) + 1);
    return true;
}

bool QtDialogs::ExecuteFontDialog(TFontDialog &dialog)
{
    Centred<QDialog> box;
    box.setWindowTitle(QStringLiteral("Font"));
    auto *fonts = new QFontDialog(&box);
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
    // Seeded with the family as resolved: QFontDialog lists only real families and would
    // hand back another one for a name that fontconfig substitutes.
    QFont seed = dialog.Font.font;
    seed.setFamily(QFontInfo(dialog.Font.font).family());
    fonts->setCurrentFont(seed);
    new StyleKeeper(*fonts, seed);
    fonts->installEventFilter(new EnterAccepts(box, fonts));

    auto *colors = new QComboBox(&box);
    colors->setObjectName(QStringLiteral("fontColor"));
    for (const NamedColor &entry : fontColors) {
        QPixmap swatch(16, 16);
        swatch.fill(entry.color);
        colors->addItem(QIcon(swatch), QString::fromLatin1(entry.name), entry.color);
    }
    int current = colors->findData(dialog.Font.color);
    if (current < 0) {
        colors->addItem(dialog.Font.color.name(), dialog.Font.color);
        current = colors->count() - 1;
    }
    colors->setCurrentIndex(current);
    colors->setEnabled(dialog.ShowEffects);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    // Made the default by hand: the chooser's hidden default button keeps the box from it.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    // Enter and Esc reach the embedded font chooser first; they answer the whole dialog.
    QObject::connect(fonts, &QDialog::accepted, &box, &QDialog::accept);
    QObject::connect(fonts, &QDialog::rejected, &box, &QDialog::reject);

    auto *colorRow = new QFormLayout;
    colorRow->addRow(QStringLiteral("&Color:"), colors);
    auto *layout = new QVBoxLayout(&box);
    layout->addWidget(fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);

    if (box.exec() != QDialog::Accepted)
        return false;
    QFont chosen = fonts->currentFont();
    if (chosen == seed)
        chosen = dialog.Font.font; // unchanged: keep the font exactly as it was given
    dialog.Font = {chosen, colors->currentData().value<QColor>()};
    return true;
}

bool QtDialogs::ExecuteColorDialog(TColorDialog &dialog)
{
    Centred<QColorDialog> box(dialog.Color);
    box.setOption(QColorDialog::DontUseNativeDialog);
    if (box.exec() != QDialog::Accepted)
        return false;
    dialog.Color = box.currentColor();
    return true;
}

TModalResult QtDialogs::ShowMessage(const TMessage &message)
{
    // No parent: message dialogs are centred on the screen.
    Centred<QMessageBox> box(iconOf(message.type), message.caption, message.text);
    // Texts hold file names, which are never markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    for (const TModalResult button : message.buttons)
        box.addButton(standardButton(button));
    if (message.defaultButton != TModalResult::None)
        box.setDefaultButton(standardButton(message.defaultButton));
    if (message.escapeButton != TModalResult::None)
        box.setEscapeButton(standardButton(message.escapeButton));
    return modalResult(box.exec());
}

void QtDialogs::ShowModal(QDialog &dialog)
{
    dialog.exec();
}
