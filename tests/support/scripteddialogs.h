// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Answers the program's dialogs from a script, and records the conversation. A dialog
// that was not expected, or an answer never asked for, shows in problems().
class ScriptedDialogs final : public Dialogs
{
public:
    enum class Kind { Open, Save, Font, Color, Message, Modal };

    struct Shown
    {
        Kind kind;
        TMessage message;     // for Message
        std::string fileName; // the name a file dialog opened on
        int filterIndex = 0;  // the filter entry it opened on
        TFont font;           // the font the font dialog opened on
        QColor color;         // the colour the colour dialog opened on
        QString objectName;   // for Modal
    };

    // nullopt answers Cancel.
    void expectOpen(std::optional<std::string> fileName);
    void expectSave(std::optional<std::string> fileName);
    void expectFont(std::optional<TFont> font);
    void expectColor(std::optional<QColor> color);
    void expectMessage(TModalResult answer);
    // Runs action while the modal dialog would be shown (default: nothing, it closes).
    void expectModal(std::function<void(QDialog &)> action = {});

    bool ExecuteFileDialog(TFileDialog &dialog) override;
    bool ExecuteFontDialog(TFontDialog &dialog) override;
    bool ExecuteColorDialog(TColorDialog &dialog) override;
    TModalResult ShowMessage(const TMessage &message) override;
    void ShowModal(QDialog &dialog) override;

    const std::vector<Shown> &shown() const { return m_shown; }
    std::vector<QString> messageTexts() const;
    // Empty when every dialog shown was expected and every answer was used.
    QString problems() const;
    void clear();

private:
    struct Expectation
    {
        Kind kind;
        std::optional<std::string> fileName;
        std::optional<TFont> font;
        std::optional<QColor> color;
        TModalResult answer = TModalResult::None;
        std::function<void(QDialog &)> action;
    };

    std::optional<Expectation> take(Kind kind);

    std::deque<Expectation> m_expected;
    std::vector<Shown> m_shown;
    QStringList m_problems;
};

QString kindName(ScriptedDialogs::Kind kind);
