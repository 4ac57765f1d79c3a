// SPDX-License-Identifier: MIT
#include "dialogs.h"

#include <algorithm>

// Hands each dialog's Execute() to the Dialogs object given at construction, which is held by
// reference and so has to outlive the dialog. MessageDlg instead fills a TMessage, settling the
// caption and the default and Esc buttons, and returns whatever ShowMessage answers.
TFileDialog::TFileDialog(Dialogs &dialogs, Kind kind, QString filter, Options options)
    : m_dialogs(dialogs)
    , m_kind(kind)
    , m_filter(std::move(filter))
    , m_options(options)
{
}

bool TFileDialog::Execute()
{
    return m_dialogs.ExecuteFileDialog(*this);
}

TFontDialog::TFontDialog(Dialogs &dialogs)
    : m_dialogs(dialogs)
{
}

bool TFontDialog::Execute()
{
    return m_dialogs.ExecuteFontDialog(*this);
}

TColorDialog::TColorDialog(Dialogs &dialogs)
    : m_dialogs(dialogs)
{
}

bool TColorDialog::Execute()
{
    return m_dialogs.ExecuteColorDialog(*this);
}

namespace {

QString captionOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QStringLiteral("Warning");
    case TMsgDlgType::Error:
        return QStringLiteral("Error");
    case TMsgDlgType::Information:
        return QStringLiteral("Information");
    case TMsgDlgType::Confirmation:
        return QStringLiteral("Confirm");
    }
    return {};
}

TModalResult escapeOf(const std::vector<TModalResult> &buttons)
{
    // Tried in order of preference, not in the order offered: {Yes, No, Cancel} gives Cancel and
    // {Yes, No} gives No. A list with none of the three, such as {Yes}, gives None.
    for (const TModalResult preferred :
         {TModalResult::Cancel, TModalResult::No, TModalResult::Ok}) {
        if (std::find(buttons.begin(), buttons.end(), preferred) != buttons.end())
            return preferred;
    }
    return TModalResult::None;
}

} // namespace

TModalResult MessageDlg(Dialogs &dialogs,
                        const QString &text,
                        TMsgDlgType type,
                        std::vector<TModalResult> buttons,
                        TModalResult defaultButton)
{
    TMessage message;
    message.caption = captionOf(type);
    message.text = text;
    message.type = type;
    message.defaultButton = defaultButton != TModalResult::None ? defaultButton
                            : buttons.empty()                   ? TModalResult::None
                                                                : buttons.front();
    // Both this and the default button are worked out from the list, so they come before it is
    // moved into the message.
    message.escapeButton = escapeOf(buttons);
    message.buttons = std::move(buttons);
    return dialogs.ShowMessage(message);
}
