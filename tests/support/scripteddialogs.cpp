// SPDX-License-Identifier: MIT
#include "scripteddialogs.h"

#include <QDialog>

// Plays the user's part in dialogs. A test queues answers with the expect methods; each override
// first records what the dialog opened with, then asks take() for the next answer and applies it,
// or acts as if cancelled. Answers must be asked for in the order queued. Mismatches are
// collected, not thrown, so the program under test runs on and problems() reports them together.
QString kindName(ScriptedDialogs::Kind kind)
{
    switch (kind) {
    case ScriptedDialogs::Kind::Open:
        return QStringLiteral("open dialog");
    case ScriptedDialogs::Kind::Save:
        return QStringLiteral("save dialog");
    case ScriptedDialogs::Kind::Font:
        return QStringLiteral("font dialog");
    case ScriptedDialogs::Kind::Color:
        return QStringLiteral("colour dialog");
    case ScriptedDialogs::Kind::Message:
        return QStringLiteral("message");
    case ScriptedDialogs::Kind::Modal:
        return QStringLiteral("modal window");
    }
    return {};
}

void ScriptedDialogs::expectOpen(std::optional<std::string> fileName)
{
    // An Expectation is filled by position, with only the slot for its kind set. An empty name
    // here means Cancel, unlike an empty result from take(), which means nothing fitting was
    // scripted.
    m_expected.push_back({Kind::Open, std::move(fileName), {}, {}, {}, {}});
}

void ScriptedDialogs::expectSave(std::optional<std::string> fileName)
{
    m_expected.push_back({Kind::Save, std::move(fileName), {}, {}, {}, {}});
}

void ScriptedDialogs::expectFont(std::optional<TFont> font)
{
    m_expected.push_back({Kind::Font, {}, std::move(font), {}, {}, {}});
}

void ScriptedDialogs::expectColor(std::optional<QColor> color)
{
    m_expected.push_back({Kind::Color, {}, {}, color, {}, {}});
}

void ScriptedDialogs::expectMessage(TModalResult answer)
{
    m_expected.push_back({Kind::Message, {}, {}, {}, answer, {}});
}

void ScriptedDialogs::expectModal(std::function<void(QDialog &)> action)
{
    m_expected.push_back({Kind::Modal, {}, {}, {}, {}, std::move(action)});
}

std::optional<ScriptedDialogs::Expectation> ScriptedDialogs::take(Kind kind)
{
    // On a mismatch the front answer stays queued: if a save is expected and an open dialog comes,
    // the open is logged and the save answer still serves the next save dialog.
    if (m_expected.empty() || m_expected.front().kind != kind) {
        QString detail = QStringLiteral("unexpected ") + kindName(kind);
        // Relies on ShowMessage recording the message before it calls take(), so the last entry is
        // the one in question.
        if (kind == Kind::Message && !m_shown.empty())
            detail += QStringLiteral(": ") + m_shown.back().message.text;
        if (!m_expected.empty())
            detail += QStringLiteral(" (expected ") + kindName(m_expected.front().kind) + u')';
        m_problems << detail;
        return std::nullopt;
    }
    Expectation next = std::move(m_expected.front());
    m_expected.pop_front();
    return next;
}

bool ScriptedDialogs::ExecuteFileDialog(TFileDialog &dialog)
{
    const Kind kind = dialog.kind() == TFileDialog::Kind::Open ? Kind::Open : Kind::Save;
    Shown shown{kind, {}, dialog.FileName(), dialog.FilterIndex(), {}, {}, {}};
    m_shown.push_back(shown);
    const auto answer = take(kind);
    // A missing answer and a scripted Cancel both leave the dialog's name as it was; only the
    // first counts as a problem.
    if (!answer || !answer->fileName)
        return false;
    dialog.SetFileName(*answer->fileName);
    return true;
}

bool ScriptedDialogs::ExecuteFontDialog(TFontDialog &dialog)
{
    m_shown.push_back({Kind::Font, {}, {}, 0, dialog.Font, {}, {}});
    const auto answer = take(Kind::Font);
    if (!answer || !answer->font)
        return false;
    dialog.Font = *answer->font;
    return true;
}

bool ScriptedDialogs::ExecuteColorDialog(TColorDialog &dialog)
{
    m_shown.push_back({Kind::Color, {}, {}, 0, {}, dialog.Color, {}});
    const auto answer = take(Kind::Color);
    if (!answer || !answer->color)
        return false;
    dialog.Color = *answer->color;
    return true;
}

TModalResult ScriptedDialogs::ShowMessage(const TMessage &message)
{
    m_shown.push_back({Kind::Message, message, {}, 0, {}, {}, {}});
    const auto answer = take(Kind::Message);
    // An unscripted message gets its own escape button, so the caller still receives an answer.
    if (!answer)
        return message.escapeButton;
    return answer->answer;
}

void ScriptedDialogs::ShowModal(QDialog &dialog)
{
    m_shown.push_back({Kind::Modal, {}, {}, 0, {}, {}, dialog.objectName()});
    const auto answer = take(Kind::Modal);
    // The default action is an empty std::function, and calling that would throw.
    if (answer && answer->action)
        answer->action(dialog);
}

std::vector<QString> ScriptedDialogs::messageTexts() const
{
    std::vector<QString> texts;
    for (const Shown &shown : m_shown) {
        if (shown.kind == Kind::Message)
            texts.push_back(shown.message.text);
    }
    return texts;
}

QString ScriptedDialogs::problems() const
{
    // Works on a copy, so repeated calls do not pile up entries. An open dialog met while a save
    // was expected reads "unexpected open dialog (expected save dialog); unused answer for save
    // dialog".
    QStringList all = m_problems;
    for (const Expectation &left : m_expected)
        all << QStringLiteral("unused answer for ") + kindName(left.kind);
    return all.join(QStringLiteral("; "));
}

// Drops logged problems too, so ones not read before this call are lost.
void ScriptedDialogs::clear()
{
    m_expected.clear();
    m_shown.clear();
    m_problems.clear();
}
