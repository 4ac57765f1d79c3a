// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QSessionManager;
class TClipboard;
class TMemo;
class TStringList;
class TTabSet;

// The main window: one editing area shared by up to eight pages whose tabs sit below it.
// Its handlers keep the names of the events they answer and read like their algorithms;
// the rules they apply live in pages/, textfile/ and platform/.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(Dialogs &dialogs, QWidget *parent = nullptr);
    ~TMainForm() override;

    TMemo *Memo1 = nullptr;
    TTabSet *TabSet1 = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    TClipboard *Clipboard = nullptr;

    QMenu *FileMenu = nullptr;
    QAction *FileNew = nullptr;
    QAction *FileOpen = nullptr;
    QAction *FileClose = nullptr;
    QAction *FileSave = nullptr;
    QAction *FileSaveAs = nullptr;
    QAction *FilePrint = nullptr;
    QAction *FilePrintSetup = nullptr;
    QAction *FileExit = nullptr;
    QMenu *EditMenu = nullptr;
    QAction *EditCut = nullptr;
    QAction *EditCopy = nullptr;
    QAction *EditPaste = nullptr;
    QMenu *OptionsMenu = nullptr;
    QAction *OptionsFont = nullptr;
    QAction *OptionsBackground = nullptr;
    QMenu *HelpMenu = nullptr;
    QAction *HelpAbout = nullptr;

    TFileDialog FileOpenDialog;
    TFileDialog FileSaveDialog;
    TFontDialog FontDialog1;
    TColorDialog ColorDialog1;

    void FormCreate();
    void FormDestroy();
    void FormCloseQuery(bool &CanClose);

    void FileMenuClick();
    void FileNewClick();
    void FileOpenClick();
    void FileCloseClick();
    void FileSaveClick();
    void FileSaveAsClick();
    void FileExitClick();
    void EditMenuClick();
    void EditCutClick();
    void EditCopyClick();
    void EditPasteClick();
    void OptionsFontClick();
    void OptionsBackgroundClick();
    void HelpAboutClick();

    // Whether the desktop session may end; allowsInteraction is asked only when a
    // question is needed (the session manager hands out the right to ask).
    bool SessionMayEnd(const std::function<bool()> &allowsInteraction);

    void TabSet1Change(int NewTab, bool &AllowChange);
    void TabSet1Click();
    void Memo1Change();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Shortcut
    {
        QAction *action;
        void (TMainForm::*dropDown)();
    };

    void buildDesign();
    void buildMenus();
    void wireEvents();
    const Shortcut *shortcutFor(const QKeyEvent &event) const;
    void runShortcut(const Shortcut &shortcut);
    void commitData(QSessionManager &manager);

    void LoadPage(const std::string &name);
    void SavePage(int index);
    bool MayOverwrite(int index);
    void SetPageFileName(const std::string &name);
    void NamePage(int index, const std::string &name);
    TModalResult AskSaveChanges(int index);
    void ShowError(const QString &text);
    void UpdateFileMenu();
    void UpdateEditMenu();

    Dialogs &m_dialogs;
    std::vector<Shortcut> m_shortcuts;
    // The lines the page being left had before TabSet1Change, kept until TabSet1Click
    // has put the new page's text in place, so that a failed switch can give them back.
    int m_leftPage = -1;
    std::unique_ptr<TStringList> m_leftLines;
};

extern TMainForm *MainForm;
