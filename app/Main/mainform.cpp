// SPDX-License-Identifier: MIT
#include "mainform.h"

#include "application.h"
#include "centring.h"
#include "clipboard.h"
#include "font.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QVBoxLayout>

// Builds the main window in code and routes menus, keys, tab clicks and closing to the handlers
// that do the work. A command arrives either from a menu, which refreshes its items as it opens,
// or from a key caught in eventFilter, which runs the same refresh and then triggers the same
// action. Handlers run inside Guard, whose false result means the step did not complete. Text
// still being composed is committed to Memo1 before a command or a page switch looks at it.
TMainForm *MainForm = nullptr;

namespace {

// Captions and patterns alternate between the bars, so a new entry adds two fields. Both file
// dialogs share the string.
const QString FileFilter =
    QStringLiteral("All files (*.*)|*.*|Text files (*.txt)|*.txt|Pascal files (*.pas)|*.pas");

// Filled by position in menuDesign, so the order of the fields matters. Pointers to members let
// the one static table name fields and handlers before any window exists.
struct MenuItemDesign
{
    QAction *TMainForm::*action; // null for a separator
    const char *name;
    const char *caption;
    QKeySequence shortcut;
    void (TMainForm::*handler)(); // null for an item without a command
};

struct MenuDesign
{
    QMenu *TMainForm::*menu;
    const char *name;
    const char *caption;
    void (TMainForm::*dropDown)(); // null when dropping down refreshes nothing
    std::vector<MenuItemDesign> items;
};

// The null action alone makes buildMenus add a separator; the caption is not read.
const MenuItemDesign Separator{nullptr, nullptr, "-", {}, nullptr};

// clang-format off
const std::vector<MenuDesign> &menuDesign()
{
    using F = TMainForm;
    // Built on the first call and kept. The order of the rows is the order on the menu bar and
    // within each menu.
    static const std::vector<MenuDesign> design = {
        {&F::FileMenu, "FileMenu", "&File", &F::FileMenuClick, {
            {&F::FileNew,        "FileNew",        "&New",            QKeySequence("Ctrl+N"), &F::FileNewClick},
            {&F::FileOpen,       "FileOpen",       "&Open...",        QKeySequence("Ctrl+O"), &F::FileOpenClick},
            {&F::FileClose,      "FileClose",      "&Close",          {},                     &F::FileCloseClick},
            Separator,
            {&F::FileSave,       "FileSave",       "&Save",           QKeySequence("Ctrl+S"), &F::FileSaveClick},
            {&F::FileSaveAs,     "FileSaveAs",     "Save &As...",     {},                     &F::FileSaveAsClick},
            Separator,
            {&F::FilePrint,      "FilePrint",      "&Print",          QKeySequence("Ctrl+P"), nullptr},
            {&F::FilePrintSetup, "FilePrintSetup", "Prin&t Setup...", {},                     nullptr},
            Separator,
            {&F::FileExit,       "FileExit",       "E&xit",           {},                     &F::FileExitClick},
        }},
        {&F::EditMenu, "EditMenu", "&Edit", &F::EditMenuClick, {
            {&F::EditCut,        "EditCut",        "Cu&t",            QKeySequence("Ctrl+X"), &F::EditCutClick},
            {&F::EditCopy,       "EditCopy",       "&Copy",           QKeySequence("Ctrl+C"), &F::EditCopyClick},
            {&F::EditPaste,      "EditPaste",      "&Paste",          QKeySequence("Ctrl+V"), &F::EditPasteClick},
        }},
        {&F::OptionsMenu, "OptionsMenu", "&Options", nullptr, {
            {&F::OptionsFont,       "OptionsFont",       "&Font...",       {}, &F::OptionsFontClick},
            {&F::OptionsBackground, "OptionsBackground", "&Background...", {}, &F::OptionsBackgroundClick},
        }},
        {&F::HelpMenu, "HelpMenu", "&Help", nullptr, {
            {&F::HelpAbout,      "HelpAbout",      "&About...",       {},                     &F::HelpAboutClick},
        }},
    };
    return design;
}
// clang-format on

// After Esc closes a menu, or after Alt alone, the menu bar would keep the keyboard with
// no sign of it, and the next letter would open a menu: the text takes it back. Checked
// once the menus have settled: moving from one menu to the next keeps it in the menus.
void giveKeyboardBack(QMenuBar *menuBar, const QPointer<QWidget> &text)
{
    // With the menu bar as context the call is dropped if the bar is destroyed first, and the
    // QPointer is null by then if the text has gone.
    QTimer::singleShot(0, menuBar, [menuBar, text] {
        if (text && menuBar->hasFocus() && QApplication::activePopupWidget() == nullptr)
            text->setFocus(Qt::OtherFocusReason);
    });
}

// Gives screen readers the words without the mnemonic mark or the dots: "&File" becomes "File".
QString plainCaption(const char *caption)
{
    return QString::fromLatin1(caption).remove(u'&').remove(QLatin1String("..."));
}

} // namespace

// The dialog members are declared before m_dialogs and so are built before it is bound; they must
// take the parameter, not the member. The window keeps a reference, so the Dialogs object has to
// outlive it.
TMainForm::TMainForm(Dialogs &dialogs, QWidget *parent)
    : QMainWindow(parent)
    , FileOpenDialog(dialogs,
                     TFileDialog::Kind::Open,
                     FileFilter,
                     {.pathMustExist = true, .fileMustExist = true, .overwritePrompt = false})
    , FileSaveDialog(dialogs,
                     TFileDialog::Kind::Save,
                     FileFilter,
                     {.pathMustExist = true, .fileMustExist = false, .overwritePrompt = true})
    , FontDialog1(dialogs)
    , ColorDialog1(dialogs)
    , m_dialogs(dialogs)
{
    // The order matters: buildMenus captures Memo1, wireEvents uses Memo1, TabSet1 and MainMenu1,
    // and FormCreate reads the font buildDesign gave to Memo1.
    buildDesign();
    buildMenus();
    wireEvents();
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::buildDesign()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("QUILLORA 1.0"));
    setWindowIcon(QIcon(QStringLiteral(":/res/mainform.png")));
    setFont(DesignFont(QStringLiteral("System"), 13));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAccessibleName(windowTitle());

    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Memo1 = new TMemo(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->SetColor(QColor(0, 0, 128));
    Memo1->SetFont({DesignFont(QStringLiteral("Courier New"), 12), QColor(255, 255, 0)});
    Memo1->setAccessibleName(QStringLiteral("Text"));
    Memo1->setAccessibleDescription(
        QStringLiteral("The text of the page whose tab is selected below"));
    // The stretch gives the text all the spare height; the tab strip below keeps its fixed 21
    // pixels.
    layout->addWidget(Memo1, 1);

    TabSet1 = new TTabSet(client);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 12));
    TabSet1->setFixedHeight(21);
    TabSet1->setAccessibleName(QStringLiteral("Pages"));
    // This tab stands for Pages[0], which FormCreate fills under the same name. Tab and page
    // indexes must keep matching, because handlers index Pages with TabIndex().
    TabSet1->AddTab(std::string(Untitled));
    layout->addWidget(TabSet1);

    setCentralWidget(client);
    Memo1->setFocus();
    Clipboard = new TClipboard(this);
    Memo1->UseClipboard(Clipboard);

    SetFrameSizeAndCentre(*this, QSize(397, 360));
}

// Turns the table into menus and actions and stores them in the window's members, which are null
// until this has run.
void TMainForm::buildMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setAccessibleName(QStringLiteral("Menu bar"));
    for (const MenuDesign &menuDesign : menuDesign()) {
        QMenu *menu = MainMenu1->addMenu(QString::fromLatin1(menuDesign.caption));
        menu->setObjectName(QString::fromLatin1(menuDesign.name));
        menu->setAccessibleName(plainCaption(menuDesign.caption));
        this->*menuDesign.menu = menu;
        connect(menu,
                &QMenu::aboutToHide,
                MainMenu1,
                [menuBar = MainMenu1, text = QPointer<QWidget>(Memo1)] {
                    giveKeyboardBack(menuBar, text);
                });
        connect(menu, &QMenu::aboutToShow, this, [this, dropDown = menuDesign.dropDown] {
            Guard([&] {
                Memo1->commitPreedit(); // a command never sees half-composed text
                if (dropDown)
                    (this->*dropDown)();
            });
        });
        for (const MenuItemDesign &item : menuDesign.items) {
            if (item.action == nullptr) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(QString::fromLatin1(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
            this->*item.action = action;
            if (!item.shortcut.isEmpty()) {
                // Shown in the menu, but pressed keys are dispatched by eventFilter, so
                // that the menu's states are refreshed before the item runs.
                action->setShortcut(item.shortcut);
                action->setShortcutContext(Qt::WidgetShortcut);
                // The refresh is kept with the action so that runShortcut can run the one of the
                // item's own menu: Ctrl+S carries FileMenuClick, which decides whether Save is
                // enabled.
                m_shortcuts.push_back({action, menuDesign.dropDown});
            }
            if (item.handler) {
                connect(action, &QAction::triggered, this, [this, handler = item.handler] {
                    Guard([&] {
                        // Opening the menu or pressing a shortcut has committed the text already;
                        // this covers an action triggered directly from code.
                        Memo1->commitPreedit();
                        (this->*handler)();
                    });
                });
            }
        }
    }
}

void TMainForm::wireEvents()
{
    Memo1->OnChange = [this] {
        Guard([&] { Memo1Change(); });
    };
    TabSet1->OnChange = [this](int newTab, bool &allowChange) {
        // Guard stands on the left because TabSet1Change takes allowChange by reference and must
        // run before it is read. A failure gives false whatever the handler left there, which
        // refuses the switch.
        allowChange =
            Guard([&] {
                Memo1->commitPreedit(); // into the page being left, before its text is kept
                TabSet1Change(newTab, allowChange);
            }) &&
            allowChange;
    };
    // False tells the tab strip that the new page's text did not go in, and TabSet1Click has by
    // then given the old page its lines back.
    TabSet1->OnClick = [this](bool &completed) {
        completed = Guard([&] { TabSet1Click(); });
    };
    // Keys go first to the widget with the focus, so both children are watched, and the window too
    // for keys that reach it instead.
    Memo1->installEventFilter(this);
    TabSet1->installEventFilter(this);
    installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &TMainForm::commitData);
    // Owned by the menu bar, not the window: the window's own end changes the focus.
    connect(qApp,
            &QApplication::focusChanged,
            MainMenu1,
            [menuBar = MainMenu1, text = QPointer<QWidget>(Memo1)](QWidget *, QWidget *now) {
                if (now == menuBar)
                    giveKeyboardBack(menuBar, text);
            });
}

const TMainForm::Shortcut *TMainForm::shortcutFor(const QKeyEvent &event) const
{
    // Plain typing leaves here without a search. Every shortcut in the table has Ctrl; one without
    // a modifier, such as F1, would never be found.
    if (event.key() == Qt::Key_unknown || event.modifiers() == Qt::NoModifier)
        return nullptr;
    // The keypad flag is dropped so that a key counts the same from either part of the keyboard.
    // Other modifiers must match exactly: Ctrl+Shift+S does not find Ctrl+S.
    const QKeySequence pressed(
        QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
    for (const Shortcut &shortcut : m_shortcuts) {
        if (shortcut.action->shortcut() == pressed)
            return &shortcut;
    }
    return nullptr;
}

// Runs the refresh first and only then looks at the item's state, which may date from the last
// time the menu was open. On an unmodified page Ctrl+S thus finds Save disabled and does nothing.
// If the refresh fails the item does not run. The command itself is guarded where buildMenus
// connects it.
void TMainForm::runShortcut(const Shortcut &shortcut)
{
    if (!Guard([&] {
            Memo1->commitPreedit();
            if (shortcut.dropDown)
                (this->*shortcut.dropDown)();
        }))
        return;
    if (shortcut.action->isEnabled())
        shortcut.action->trigger();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool keyEvent =
        event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (keyEvent && (watched == Memo1 || watched == TabSet1 || watched == this)) {
        // Zero means the key does not ask for a neighbouring tab. The override step only claims
        // the key, so one press moves one step and not two.
        if (const int step = TTabSet::NeighbourStep(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                TabSet1->SelectNeighbour(step);
            return true;
        }
        if (const Shortcut *shortcut = shortcutFor(*static_cast<QKeyEvent *>(event))) {
            // Claimed in the override step, so neither Qt's shortcuts nor the editing
            // area's own Ctrl+C, Ctrl+X and Ctrl+V see it; run on the key press itself.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                runShortcut(*shortcut);
            // The key is swallowed even when its item is disabled, so the editing area does not
            // act on it instead.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A query that fails counts as a refusal, so the window stays open with its pages. File, Exit
// comes through here as well, by way of close().
void TMainForm::closeEvent(QCloseEvent *event)
{
    bool CanClose = true;
    if (Guard([&] { FormCloseQuery(CanClose); }) && CanClose)
        event->accept();
    else
        event->ignore();
}

void TMainForm::commitData(QSessionManager &manager)
{
    if (!SessionMayEnd([&] { return manager.allowsInteraction(); }))
        manager.cancel();
    // Gives back the right to ask the user, whichever way the answer went.
    manager.release();
}

bool TMainForm::SessionMayEnd(const std::function<bool()> &allowsInteraction)
{
    // The end of the session asks as closing the window does. Where it may not ask, or
    // the query fails on the way, unsaved pages refuse it rather than be lost.
    if (AllPagesSaved())
        return true;
    // Starts as false and is read last: without the right to ask, no question appears, and a query
    // that fails refuses the end.
    bool CanClose = false;
    return allowsInteraction() && Guard([&] { FormCloseQuery(CanClose); }) && CanClose;
}

// Resets the whole table, which is not part of the window and may hold an earlier window's pages.
// Only the first page gets a list of lines; the others stay null until FileNewClick gives them one
// together with a tab.
void TMainForm::FormCreate()
{
    for (TPageRec &page : Pages) {
        page.FileName.clear();
        page.Modified = false;
        page.Lines.reset();
        page.Path.clear();
    }
    Pages[0].Lines = std::make_unique<TStringList>();
    Pages[0].FileName = Untitled;
    // The font dialog starts from the font the text is shown in.
    FontDialog1.Font = Memo1->Font();
}

// Pages lives on after the window, so its lists are released here and not by the end of a member.
void TMainForm::FormDestroy()
{
    for (TPageRec &page : Pages)
        page.Lines.reset();
}
