// SPDX-License-Identifier: MIT
#pragma once

#include "application.h"
#include "scripteddialogs.h"

#include <QByteArray>
#include <QObject>
#include <QTemporaryDir>

#include <memory>
#include <string>

class TMainForm;
class TMemo;
class TAboutForm;

// Bytes as Qt Test prints them readably when a comparison fails.
inline QByteArray bytes(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

// Inserts text at the editing area's caret, over the selection, as typing it would but in
// one edit.
void insertText(TMemo &memo, const QString &text);
// The editing area's whole text as bytes, in and out: how tests set and read it (the
// program itself hands it stores).
void setMemoText(TMemo &memo, std::string_view bytes);
std::string memoTextOf(const TMemo &memo);

// The two windows as start-up creates them, with every dialog answered by a script.
// What a save asks after a file's path when another program has changed the file.
inline const std::string ChangedBehindItsBack =
    " has been changed by another program since it was opened or saved. Overwrite it?";

class FormFixture
{
public:
    // shown: the main window is shown and active, so that shortcuts reach it.
    explicit FormFixture(bool shown = true);
    ~FormFixture();

    ScriptedDialogs dialogs;
    TMainForm *form = nullptr;
    TAboutForm *about = nullptr;

    // Sends a key to the editing area, as the user would press it.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString &text);
    // Selects tab index with a mouse click on it, as the user would.
    void clickTab(int index);
    std::string memoText() const;
    bool modified(int page) const;

private:
    std::unique_ptr<TApplication> m_application;
};

// A temporary folder with files made from bytes.
class TempFolder
{
public:
    TempFolder();
    std::string path(const std::string &name) const;
    std::string write(const std::string &name, const std::string &bytes) const;
    // Writes bytes to any path, in the folder or not, and returns the path.
    static std::string writeAt(const std::string &path, const std::string &bytes);
    static std::string read(const std::string &path);
    static bool exists(const std::string &path);
    // Names in the folder, hidden ones included.
    QStringList entries() const;
    // The same for any folder.
    static QStringList entriesOf(const std::string &folder);

private:
    QTemporaryDir m_dir;
};

// The base of a window suite: before each test function the two windows afresh and an
// empty temporary folder; after it both are gone, and the function fails when a scripted
// dialog was not asked for or an unscripted one came.
class WindowSuite : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<FormFixture> f;
    std::unique_ptr<TempFolder> folder;

private slots:
    void init();
    void cleanup();
};
