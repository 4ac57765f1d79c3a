// SPDX-License-Identifier: MIT
#include "application.h"

#include "bytemapping.h"
#include "dialogs.h"

#include <QApplication>
#include <QCoreApplication>

#include <exception>
#include <new>

TApplication *Application = nullptr;

TApplication::TApplication(Dialogs &dialogs)
    : m_dialogs(dialogs)
{
    Application = this;
}

TApplication::~TApplication()
{
    while (!m_forms.empty())
        m_forms.pop_back();
    if (Application == this)
        Application = nullptr;
}

int TApplication::Run()
{
    if (m_mainForm != nullptr)
        m_mainForm->show();
    return QApplication::exec();
}

void TApplication::HandleException() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        ShowException("Not enough memory to finish this command.");
    } catch (const std::exception &e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unknown failure");
    }
}

void TApplication::ShowException(const std::string &message) noexcept
{
    try {
        TMessage box;
        box.caption = Title();
        // Paths in messages are bytes: shown as the tabs show them, each byte that is
        // not UTF-8 as its own placeholder.
        box.text = ErrorDisplayText(ByteMapping::Decode(message));
        box.type = TMsgDlgType::Error;
        box.buttons = {TModalResult::Ok};
        box.defaultButton = TModalResult::Ok;
        box.escapeButton = TModalResult::Ok;
        m_dialogs.ShowMessage(box);
    } catch (...) {
        // Nothing is left to show it with; the event loop goes on.
    }
}

QString TApplication::Title() const
{
    return QCoreApplication::applicationName();
}

QString ErrorDisplayText(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}
