// SPDX-License-Identifier: MIT
#include "fixtures.h"

#include "aboutform.h"
#include "bytemapping.h"
#include "mainform.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fstream>
#include <sstream>
#include <stdexcept>

// Sets up what window tests run on: the two windows, simulated keys and clicks, and files made
// from exact bytes. WindowSuite builds a FormFixture and a TempFolder before each test and drops
// both after it. FormFixture owns the application and the dialog script, while its form and about
// pointers only repeat the globals that CreateForm fills. Set-up that fails throws
// std::runtime_error.
void insertText(TMemo &memo, const QString &text)
{
    memo.insertBytes(ByteMapping::BytesFromForeignText(text));
}

FormFixture::FormFixture(bool shown)
    : m_application(std::make_unique<TApplication>(dialogs))
{
    m_application->CreateForm(MainForm, dialogs);
    m_application->CreateForm(AboutForm, dialogs);
    form = MainForm;
    about = AboutForm;
    if (shown) {
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form))
            throw std::runtime_error("the main window did not become active");
        form->Memo1->setFocus();
    }
}

void WindowSuite::init()
{
    f = std::make_unique<FormFixture>();
    folder = std::make_unique<TempFolder>();
}

void WindowSuite::cleanup()
{
    // Copied first because the dialogs die with the fixture. The check comes last because a
    // failing QVERIFY2 returns at once and would skip the resets.
    const QString problems = f->dialogs.problems();
    f.reset();
    folder.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

FormFixture::~FormFixture()
{
    // The application goes while the globals are still set and the dialogs member is still alive;
    // only then are the pointers cleared.
    m_application.reset();
    MainForm = nullptr;
    AboutForm = nullptr;
}

void setMemoText(TMemo &memo, std::string_view bytes)
{
    memo.SetStore(TextStore(bytes));
}

std::string memoTextOf(const TMemo &memo)
{
    return memo.Store().text();
}

void FormFixture::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(form->Memo1, key, modifiers);
}

void FormFixture::type(const QString &text)
{
    QTest::keyClicks(form->Memo1, text);
}

void FormFixture::clickTab(int index)
{
    QTest::mouseClick(form->TabSet1, Qt::LeftButton, {}, form->TabSet1->tabRect(index).center());
}

std::string FormFixture::memoText() const
{
    return memoTextOf(*form->Memo1);
}

bool FormFixture::modified(int page) const
{
    return Pages.at(std::size_t(page)).Modified;
}

TempFolder::TempFolder()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
}

std::string TempFolder::path(const std::string &name) const
{
    return m_dir.path().toStdString() + '/' + name;
}

std::string TempFolder::write(const std::string &name, const std::string &bytes) const
{
    return writeAt(path(name), bytes);
}

std::string TempFolder::writeAt(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // The stream buffers, so a write may fail only here; this one test also catches a failed open
    // or write.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string TempFolder::read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    // An empty file sets the fail bit on all, but str() still returns the right empty string.
    all << in.rdbuf();
    return all.str();
}

bool TempFolder::exists(const std::string &path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

QStringList TempFolder::entries() const
{
    return entriesOf(m_dir.path().toStdString());
}

QStringList TempFolder::entriesOf(const std::string &folder)
{
    // QDir leaves out hidden and system entries unless asked, and a stray file among them would go
    // unnoticed.
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
