// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Dialogs;

// The application object: creates the windows in order, runs the event loop, and is the
// one place where every failure that a command does not handle is shown.
class TApplication
{
public:
    explicit TApplication(Dialogs &dialogs);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // The first window created is the main window. Windows live until the program ends.
    template<class TForm, class... Args> void CreateForm(TForm *&reference, Args &&...args)
    {
        auto form = std::make_unique<TForm>(std::forward<Args>(args)...);
        reference = form.get();
        if (m_mainForm == nullptr)
            m_mainForm = reference;
        m_forms.push_back(std::move(form));
    }

    // Shows the main window and dispatches events until it has closed.
    int Run();

    // To be called inside a catch block: shows the failure being handled.
    void HandleException() noexcept;
    void ShowException(const std::string &message) noexcept;

    // The executable's name: the program sets no title of its own.
    QString Title() const;
    Dialogs &dialogs() const { return m_dialogs; }

private:
    Dialogs &m_dialogs;
    QWidget *m_mainForm = nullptr;
    std::vector<std::unique_ptr<QWidget>> m_forms;
};

extern TApplication *Application;

// The error display's text: the message, with "." added when its last character sorts
// after the full stop.
QString ErrorDisplayText(const QString &message);

// Runs an event handler; a failure it lets through goes to the error display instead of
// into Qt's event loop. Answers whether the handler ran to its end.
template<class Handler> bool Guard(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        Application->HandleException();
        return false;
    }
}
